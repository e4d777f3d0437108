import QtQuick
import Kestrand

// The player bar while the equalizer is on with a three-band curve: the lit equalizer button and
// the format tag in place of the plain badge.
Rectangle {
    width: 1280
    height: 120
    color: Fx.base
    readonly property bool endless: true
    NowPlayingBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
    Component.onCompleted: {
        world.equalizer([{ freq: 60, gain: 5, shape: "lowshelf", q: 0.7 }, { freq: 3000, gain: -2, q: 1.2 }], { on: true })
        world.play()
    }
}
