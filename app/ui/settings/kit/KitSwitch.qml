import QtQuick
import Kestrand

// An on/off switch: a 36 × 20 track and a 16 px knob that slide over 150 ms. `onChanged` receives
// the new value; without it the switch cannot be used but keeps its full look.
KitPressable {
    id: control

    property bool value: false
    property var onChanged: null

    implicitWidth: 36
    implicitHeight: 20
    radius: 10
    toggled: value
    onTap: typeof onChanged === "function" ? () => control.onChanged(!control.value) : null

    Rectangle {
        objectName: "kitSwitchTrack"
        anchors.fill: parent
        radius: 10
        color: control.value ? Kit.accent : "#383842"
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Rectangle {
        objectName: "kitSwitchKnob"
        width: 16
        height: 16
        radius: 8
        y: 2
        x: control.value ? control.width - 18 : 2
        color: control.value ? "white" : "#C4C4CC"
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on color { ColorAnimation { duration: 150 } }
    }
}
