import QtQuick
import Kestrand

// A square icon button of a given size (40 in rule rows, 28 as a chip beside an address): the
// icon at 16 in the dim colour, brighter on a faint fill under the pointer. The label is its tip
// and its name for screen readers. Without an action it is inert.
KitPressable {
    id: button

    property string icon: ""
    property real size: 40

    implicitWidth: size
    implicitHeight: size
    radius: size > 30 ? 10 : 7
    tooltip: label

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: button.hovered ? "#0FEFEDF3" : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    FxIcon {
        anchors.centerIn: parent
        width: 16
        height: 16
        size: 16
        icon: button.icon
        color: button.hovered ? Kit.text : Kit.dim
        Behavior on color { ColorAnimation { duration: 120 } }
    }
}
