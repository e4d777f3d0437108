import QtQuick
import Kestrand

// A small pill button inside a dialog's body. Without an action only its face shows, at rest.
KitPressable {
    id: button

    property string text: ""
    property string icon: ""
    property string trailingIcon: ""
    property real buttonHeight: 40

    implicitHeight: buttonHeight
    implicitWidth: content.implicitWidth + (icon !== "" ? 14 : 16) + (trailingIcon !== "" ? 12 : 16)
    radius: buttonHeight / 2
    label: actionable ? text : ""

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.hovered ? "#0FEFEDF3" : "transparent"
        border.width: 1
        border.color: "#35333C"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Row {
        id: content
        x: button.icon !== "" ? 14 : 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        FxIcon {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 16; height: 16; size: 16
            icon: button.icon
            color: "#EFEDF3"
            strokeWidth: 1.75
        }
        Item { width: button.icon !== "" ? 8 : 0; height: 1 }
        FxText {
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.cardTitle, 13, "#EFEDF3")
            text: button.text
        }
        Item { width: button.trailingIcon !== "" ? 4 : 0; height: 1 }
        FxIcon {
            visible: button.trailingIcon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 16; height: 16; size: 16
            icon: button.trailingIcon
            color: "#EFEDF3"
            strokeWidth: 1.75
        }
    }
}
