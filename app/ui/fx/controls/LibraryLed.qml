import QtQuick
import Qt5Compat.GraphicalEffects

// A library's LED: lit and glowing when on; dim (18 %) with a faint ring (35 %) when off.
Item {
    id: led
    property color ledColor: "white"
    property bool on: false
    property real size: 8
    width: size
    height: size

    Loader {
        active: led.on && GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: body
        sourceComponent: RectangularGlow {
            glowRadius: 6
            spread: 0.1
            cornerRadius: led.size / 2 + glowRadius
            color: Qt.rgba(led.ledColor.r, led.ledColor.g, led.ledColor.b, 0.55)
        }
    }
    Rectangle {
        id: body
        anchors.fill: parent
        radius: width / 2
        color: led.on ? led.ledColor : Qt.rgba(led.ledColor.r, led.ledColor.g, led.ledColor.b, 0.18)
        border.width: led.on ? 0 : 1
        border.color: Qt.rgba(led.ledColor.r, led.ledColor.g, led.ledColor.b, 0.35)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
}
