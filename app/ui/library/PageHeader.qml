import QtQuick
import Kestrand

// The header of a library page: the title in the display style with the optional count beside it
// in the monospaced face, the actions at the right end, 32 px around it (18 px below), and a rule
// under it when asked.
Item {
    id: header

    property string title: ""
    property string subtitle: ""
    property bool divider: false
    default property alias actions: actionRow.data

    implicitHeight: 32 + Math.max(titleText.height, actionRow.height) + 18 + (divider ? 1 : 0)

    Item {
        x: 32
        y: 32
        width: parent.width - 64
        height: Math.max(titleText.height, actionRow.height)

        FxText {
            id: titleText
            objectName: "pageTitle"
            anchors.bottom: parent.bottom
            width: Math.min(implicitWidth, parent.width - actionRow.width - 16 - (countText.visible ? countText.implicitWidth + 12 : 0))
            style: Fx.derive(Fx.displayStyle, 30)
            lineHeight: 36
            text: header.title
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        FxText {
            id: countText
            objectName: "pageCount"
            visible: header.subtitle !== ""
            x: titleText.width + 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            style: Fx.monoAt(12, Fx.dim, 500)
            text: header.subtitle
        }
        Row {
            id: actionRow
            objectName: "pageActions"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 10
        }
    }
    Rectangle {
        visible: header.divider
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Fx.divider
    }
}
