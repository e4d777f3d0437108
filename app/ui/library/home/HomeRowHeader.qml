import QtQuick
import Kestrand

// The header of a home row: its title in the display style, then the row's own control.
Item {
    id: header

    property string title: ""
    default property alias control: trailing.data

    implicitHeight: Math.max(24, trailing.height) + 14

    Row {
        x: 32
        width: parent.width - 64
        height: Math.max(24, trailing.height)
        spacing: 14
        FxText {
            objectName: "homeRowTitle"
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.displayStyle, 19)
            lineHeight: 24
            text: header.title
            elide: Text.ElideRight
            maximumLineCount: 1
            width: Math.min(implicitWidth, parent.width - trailing.width - 14)
        }
        Item {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
