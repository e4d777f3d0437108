import QtQuick
import Kestrand

// A 4 px progress track filled from the left over `value` (clamped to 0 … 1).
Rectangle {
    id: bar

    property real value: 0
    property color fillColor: Kit.accent
    readonly property real shown: Math.max(0, Math.min(1, value))

    implicitHeight: 4
    implicitWidth: 120
    radius: 2
    color: "#2B2B34"

    Rectangle {
        objectName: "kitBarFill"
        width: parent.width * bar.shown
        height: parent.height
        radius: 2
        color: bar.fillColor
    }
}
