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
    // Saved once the card was asked to open.
    property bool settled: false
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
    // Once the tag shows the playing track, its press opens the card.
    Timer {
        interval: 100
        repeat: true
        running: !scene.settled
        onTriggered: {
            const tag = scene.named(bar, "eqFormatTag")
            if (!tag || tag.width <= 0 || !tag.track) return
            tag.onPress()
            scene.settled = true
        }
    }
}
