import QtQuick
import Kestrand

// The pin that tips upright with a little hop when pinned (350 ms), and back to 45° when
// unpinned (260 ms). Created pinned it stands upright, filled, without motion.
Item {
    id: pin
    property bool pinned: false
    property real size: 16
    property color color: Fx.accentSoft
    property real progress: 0
    Component.onCompleted: progress = pinned ? 1 : 0
    implicitWidth: size
    implicitHeight: size

    onPinnedChanged: {
        motion.stop()
        motion.from = pinned ? 0 : 1
        motion.to = pinned ? 1 : 0
        motion.duration = pinned ? 350 : 260
        motion.start()
    }
    NumberAnimation {
        id: motion
        target: pin
        property: "progress"
    }

    FxIcon {
        objectName: "pinGlyph"
        anchors.centerIn: parent
        width: pin.size
        height: pin.size
        size: pin.size
        icon: pin.pinned ? "pinFilled" : "pin"
        color: pin.color
        rotation: FxKit.pinAngle(pin.progress)
        scale: FxKit.pinScale(pin.progress)
        transform: Translate { y: FxKit.pinOffset(pin.progress) }
    }
}
