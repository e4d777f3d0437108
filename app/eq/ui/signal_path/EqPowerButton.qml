import QtQuick
import Kestrand

// A round on/off button for a step of the signal path: the equalizer's in lime, or, with
// `exclusive`, exclusive mode's in violet.
EqPress {
    id: button
    objectName: exclusive ? "exclusiveButton" : "eqPowerButton"

    property bool on: false
    property var onToggle: null
    property bool exclusive: false
    property var hintLines: []

    implicitWidth: 28
    implicitHeight: 28
    radius: 14
    inset: -2
    toggled: on
    onPress: typeof onToggle === "function" ? () => button.onToggle() : null
    label: exclusive ? (on ? "Exclusive mode on. Turn it off" : "Exclusive mode off. Turn it on")
                     : (on ? "Equalizer on. Turn it off" : "Equalizer off. Turn it on")
    tip: exclusive ? (on ? "Turn off exclusive mode" : "Turn on exclusive mode")
                   : (on ? "Turn off the equalizer" : "Turn on the equalizer")
    tipLines: exclusive ? [] : hintLines

    readonly property color accentFill: exclusive ? Eq.violetDark : Qt.rgba(Eq.lime.r, Eq.lime.g, Eq.lime.b, 0.12)
    readonly property color accentEdge: exclusive ? Eq.violetEdge : Qt.rgba(Eq.lime.r, Eq.lime.g, Eq.lime.b, 0.45)
    readonly property color accentGlyph: exclusive ? Eq.paleViolet : Eq.lime

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: button.on ? button.accentFill : (button.hovered ? Eq.raisedHigh : Eq.raised)
        border.width: 1
        border.color: button.on ? button.accentEdge : Eq.darkGrey
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    EqGlyph {
        anchors.centerIn: parent
        width: 14
        height: 14
        size: 14
        strokeWidth: 1.75
        path: "M12 2v10 M18.4 6.6a9 9 0 1 1-12.77.04"
        color: button.on ? button.accentGlyph : (button.hovered ? Eq.nearWhite : Eq.mutedGrey)
    }
}
