import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The round lime play button with its drop shadow.
Item {
    id: circle
    property var action: null
    property real size: 42
    implicitWidth: size
    implicitHeight: size

    Loader {
        // Shadows need a GPU renderer; the software one draws the disc alone.
        active: GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: disc
        sourceComponent: DropShadow {
            source: disc
            verticalOffset: 6
            radius: 16
            samples: 33
            color: "#66000000"
        }
    }
    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: Fx.lime
        FxIcon {
            anchors.centerIn: parent
            width: circle.size * 0.43
            height: width
            size: width
            icon: "play"
            color: Fx.onLime
        }
    }
    Tap {
        action: circle.action
    }
}
