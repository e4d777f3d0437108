import QtQuick
import Kestrand

// An on/off switch: a rounded track with a round knob at its right end while on, in the lime
// power colours or the violet accent ones. Without `onChanged` it only shows.
EqPress {
    id: control

    property bool value: false
    property var onChanged: null // function(flag)
    property real knob: 16
    property real gap: 3
    property bool power: true

    implicitWidth: 40
    implicitHeight: 22
    radius: height / 2
    inset: -2
    toggled: value
    onPress: typeof onChanged === "function" ? () => control.onChanged(!control.value) : null

    Rectangle {
        objectName: "eqSwitchTrack"
        anchors.fill: parent
        radius: height / 2
        color: control.value ? (control.power ? Eq.lime : Eq.violet) : Eq.borderHigh
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Rectangle {
        objectName: "eqSwitchKnob"
        width: control.knob
        height: control.knob
        radius: control.knob / 2
        y: (control.height - control.knob) / 2
        x: control.value ? control.width - control.gap - control.knob : control.gap
        color: control.value ? (control.power ? Eq.nearBlack : "white") : (control.power ? Eq.dimGrey : "white")
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }
}
