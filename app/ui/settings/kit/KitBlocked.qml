import QtQuick
import Kestrand

// Why a row cannot be used now, with an optional link that helps.
Flow {
    id: blocked

    property string text: ""
    property string linkLabel: ""
    property var onLink: null

    spacing: 4
    FxText {
        objectName: "kitBlockedText"
        width: Math.min(implicitWidth, blocked.width)
        style: Kit.style({ size: 12, color: Kit.paleAccent, height: 1.45 })
        text: blocked.text
        wrapMode: Text.Wrap
    }
    KitLink {
        objectName: "kitBlockedLink"
        visible: blocked.linkLabel !== "" && typeof blocked.onLink === "function"
        text: blocked.linkLabel
        size: 12
        onTap: typeof blocked.onLink === "function" ? blocked.onLink : null
    }
}
