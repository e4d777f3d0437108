import QtQuick
import Kestrand

// A 30 × 30 icon button with a tip; a danger button turns red under the pointer. Without an
// action it is drawn at 40 % and does nothing.
KitPressable {
    id: button

    property string icon: ""
    property bool danger: false

    implicitWidth: 30
    implicitHeight: 30
    radius: 8
    opacity: actionable ? 1 : 0.4

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: !button.hovered ? "transparent" : button.danger ? "#1AFF7878" : "#22222A"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    FxIcon {
        anchors.centerIn: parent
        width: 15
        height: 15
        size: 15
        icon: button.icon
        color: button.hovered ? (button.danger ? "#FF9E9E" : Kit.text) : Kit.dim
        strokeWidth: 1.75
    }
}
