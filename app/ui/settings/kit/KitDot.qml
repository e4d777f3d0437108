import QtQuick
import Kestrand

// The "changed" dot: a 6 px circle, in the light accent unless told otherwise.
Rectangle {
    property color dotColor: Kit.lightAccent
    implicitWidth: 6
    implicitHeight: 6
    radius: 3
    color: dotColor
    Accessible.role: Accessible.Indicator
    Accessible.name: "Changed from the default"
}
