import QtQuick
import Kestrand

// A thin progress bar: the filled part, in the accent colour, covers `fraction` of the width.
Rectangle {
    property real fraction: 0
    height: 3
    radius: 1.5
    color: Fx.line
    Rectangle {
        objectName: "shelfProgressFill"
        width: parent.width * Math.max(0, Math.min(1, parent.fraction))
        height: parent.height
        radius: 1.5
        color: Fx.accent
    }
}
