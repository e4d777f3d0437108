import QtQuick
import Kestrand

// A square icon button: a dark fill and a bright glyph while hovered.
EqPress {
    id: button

    property string glyph: ""
    property real box: 32
    property real size: 16
    property color color: Eq.mutedGrey

    implicitWidth: box
    implicitHeight: box
    inset: -2
    radius: 8

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: button.hovered ? Eq.raisedHigh : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    EqGlyph {
        anchors.centerIn: parent
        width: button.size
        height: button.size
        size: button.size
        glyph: button.glyph
        color: button.hovered ? Eq.nearWhite : button.color
    }
}
