import QtQuick
import Kestrand

// The "add" line of a dialog group: a plus and its label, 48 high.
KitPressable {
    id: action

    property string text: ""

    implicitWidth: 400
    implicitHeight: 48
    radius: 13
    label: text

    Rectangle {
        anchors.fill: parent
        color: action.hovered ? "#08EFEDF3" : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        FxIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            size: 16
            icon: "plus"
            color: "#EFFF3D"
            strokeWidth: 1.75
        }
        FxText {
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.cardTitle, 14, "#EFFF3D")
            text: action.text
        }
    }
}
