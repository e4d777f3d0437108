import QtQuick
import Kestrand

// The one focus ring of the kit: a 1.5 px border in accentSoft over the control, shown only
// while focus came by keyboard. It never moves the content.
Rectangle {
    objectName: "fxFocusRing"
    property bool shown: false
    property bool circle: false
    anchors.fill: parent
    z: 100
    visible: shown
    color: "transparent"
    border.width: 1.5
    border.color: Fx.accentSoft
    radius: circle ? Math.min(width, height) / 2 : 0
}
