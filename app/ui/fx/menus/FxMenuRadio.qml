import QtQuick
import Kestrand

// The dot of a choice line: filled green when on, a thin dim ring when off.
Rectangle {
    property bool on: false
    implicitWidth: 9
    implicitHeight: 9
    radius: 4.5
    color: on ? "#6FCF97" : "transparent"
    border.width: on ? 0 : 1.2
    border.color: Fx.dim
}
