import QtQuick
import Kestrand

// A group's heading with its description, and an optional view at its right, bottom-aligned.
Item {
    id: head

    property string title: ""
    property string desc: ""
    property Component trailing: null

    implicitWidth: 640
    implicitHeight: Math.max(texts.height, trailingBox.height) + 10

    Column {
        id: texts
        x: 4
        width: head.width - 8 - (trailingBox.item ? trailingBox.width + 16 : 0)
        spacing: 3
        FxText {
            objectName: "kitSectionTitle"
            width: parent.width
            style: Kit.style({ size: 13, weight: 600, height: 1.35 })
            text: head.title
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        FxText {
            objectName: "kitSectionDesc"
            visible: head.desc !== ""
            width: parent.width
            style: Kit.style({ size: 12.5, color: Kit.dim, height: 1.45 })
            text: head.desc
            wrapMode: Text.Wrap
        }
    }
    Loader {
        id: trailingBox
        active: head.trailing !== null
        sourceComponent: head.trailing
        x: head.width - 4 - width
        y: Math.max(texts.height, height) - height
    }
}
