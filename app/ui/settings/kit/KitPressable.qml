import QtQuick
import Kestrand

// The pressable base of every kit control: reachable with Tab when it has an action, activated by
// a click or by Enter, numpad Enter or Space once per press, with the kit's 2 px focus ring 3 px
// outside its box while focus came by keyboard, and a tip above it. Without an action it is
// disabled: no hover, the plain arrow, no focus. The face is the content; it reads `hovered`.
FxFocusable {
    id: pressable

    property var onTap: null
    property real radius: 8
    property string label: ""
    property string tooltip: ""
    property var selected: undefined // true or false for a choice among others
    property var toggled: undefined  // true or false for a switch
    default property alias face: faceBox.data

    readonly property bool focusShown: focused
    action: typeof onTap === "function" ? onTap : null
    accessibleName: label !== "" ? label : tooltip
    Accessible.checkable: toggled !== undefined || selected !== undefined
    Accessible.checked: toggled === true || selected === true

    Item {
        id: faceBox
        anchors.fill: parent
    }

    Rectangle {
        objectName: "kitFocusRing"
        x: -3
        y: -3
        width: parent.width + 6
        height: parent.height + 6
        radius: pressable.radius + 3
        color: "transparent"
        border.width: 2
        border.color: Kit.lightAccent
        visible: pressable.focusShown
    }

    FxTip {
        message: pressable.tooltip
        side: "top"
        tipEnabled: pressable.tooltip !== ""
    }
}
