import QtQuick
import Kestrand

// One pressable line of the panel's menus: its content left-aligned, a violet-tinted fill while
// selected and a lighter one while hovered.
EqPress {
    id: line

    property bool isSelected: false
    property color textColour: Eq.nearWhite
    default property alias content: box.data

    implicitHeight: 32
    radius: 7
    inset: 0
    selected: isSelected

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: line.isSelected ? Eq.violetDark : (line.hovered ? Eq.raisedHigh : "transparent")
        Behavior on color { ColorAnimation { duration: 100 } }
    }
    Item {
        id: box
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
    }
}
