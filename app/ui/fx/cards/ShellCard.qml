import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The surface of the shell's panels: panel fill, a divider border and 16 px corners, the
// content clipped to the rounded shape.
Item {
    id: card
    default property alias content: inner.data

    Rectangle {
        id: shape
        anchors.fill: parent
        radius: 16
        color: Fx.panel
    }
    Item {
        id: inner
        anchors.fill: parent
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: inner.width
                height: inner.height
                radius: 16
            }
        }
        clip: GraphicsInfo.api === GraphicsInfo.Software
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: Fx.divider
    }
}
