import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The coloured dots of the libraries that are on: 10 px each, 7 px apart so that they overlap,
// each ringed in the switcher's fill; a hollow grey ring when none is on.
Item {
    id: dots
    property var colors: []
    property color fill: Fx.panel
    implicitWidth: colors.length === 0 ? 10 : (colors.length - 1) * 7 + 10
    implicitHeight: 10
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        objectName: "emptyDot"
        visible: dots.colors.length === 0
        width: 10
        height: 10
        radius: 5
        color: "transparent"
        border.width: 1.5
        border.color: Fx.dim
    }

    Repeater {
        model: dots.colors
        delegate: Item {
            required property var modelData
            required property int index
            objectName: "scopeDot"
            x: index * 7
            width: 10
            height: 10
            z: index
            Loader {
                active: GraphicsInfo.api !== GraphicsInfo.Software
                anchors.fill: parent
                sourceComponent: RectangularGlow {
                    glowRadius: 4
                    spread: 0.1
                    cornerRadius: 5 + glowRadius
                    color: Qt.rgba(modelData.r, modelData.g, modelData.b, 0.6)
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 14
                height: 14
                radius: 7
                color: modelData
                border.width: 2
                border.color: dots.fill
            }
        }
    }
}
