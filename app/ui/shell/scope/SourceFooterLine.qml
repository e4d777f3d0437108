import QtQuick
import Kestrand

// A footer entry of the source menu: a glyph and a label; without an action it is drawn at 45 %
// and does nothing, but keeps its focus stop, and its tip (when given) says why.
SourceLine {
    id: entry
    property string icon: ""
    property string label: ""
    property var action: null
    property string tip: ""
    readonly property bool live: typeof action === "function"

    objectName: "footer:" + stopKey
    accessibleName: label
    enabledLine: live
    clickAction: live ? (alt => entry.action()) : null
    pressAction: live ? (() => entry.action()) : null
    opacity: live ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.description: live ? "" : tip

    Row {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        FxIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: entry.icon
            size: 14
            color: Fx.sub
        }
        FxText {
            anchors.verticalCenter: parent.verticalCenter
            style: SourceTokens.footerItem
            text: entry.label
        }
    }
    FxTip {
        objectName: "footerTip"
        message: entry.live ? "" : entry.tip
        side: "bottom"
    }
}
