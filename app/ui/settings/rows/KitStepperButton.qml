import QtQuick
import Kestrand

// One of a stepper's two buttons: 30 × 32, its 14 px chevron bright under the pointer, muted
// while it can be pressed and faint when it cannot.
KitPressable {
    id: button

    property string icon: ""

    width: 30
    height: 32
    radius: 7

    FxIcon {
        anchors.centerIn: parent
        width: 14
        height: 14
        size: 14
        icon: button.icon
        color: !button.actionable ? "#45454F" : button.hovered ? "white" : Kit.dim
        strokeWidth: 2
    }
}
