import QtQuick
import Kestrand

// The picture at the top of the waiting panel: two dim rings, a raised disc and a crossed-out
// server in the error accent.
Item {
    width: 168
    height: 168

    Rectangle {
        anchors.centerIn: parent
        width: 168
        height: 168
        radius: 84
        color: "transparent"
        border.width: 1
        border.color: Fx.line
        opacity: 0.35
    }
    Rectangle {
        anchors.centerIn: parent
        width: 128
        height: 128
        radius: 64
        color: "transparent"
        border.width: 1
        border.color: Fx.line
        opacity: 0.7
    }
    Rectangle {
        anchors.centerIn: parent
        width: 88
        height: 88
        radius: 44
        color: Fx.raised
        border.width: 1
        border.color: Fx.line
    }
    FxIcon {
        anchors.centerIn: parent
        icon: "serverOff"
        size: 36
        strokeWidth: 1.75
        color: Fx.warn
    }
}
