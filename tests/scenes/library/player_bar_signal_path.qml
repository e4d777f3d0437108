import QtQuick
import Kestrand

// The signal-path card above the player bar's format tag while the track plays with the
// equalizer on: source facts, the preset with its preamp, exclusive mode, the output, the rail.
Rectangle {
    id: scene
    width: 1280
    height: 560
    color: Fx.base
    readonly property bool endless: true
    NowPlayingBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
    function named(item, name) {
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name)
            if (found) return found
        }
        return null
    }
    Component.onCompleted: {
        world.equalizer([{ freq: 60, gain: 5, shape: "lowshelf", q: 0.7 }], { on: true })
        world.play()
    }
    Timer {
        interval: 300
        running: true
        onTriggered: {
            const tag = scene.named(bar, "eqFormatTag")
            if (tag) tag.onPress()
        }
    }
}
