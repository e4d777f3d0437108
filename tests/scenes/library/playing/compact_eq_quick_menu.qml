import QtQuick
import Kestrand

// The compact player's equalizer pill at the foot of a small window with its quick menu open
// above it: the switch line, the output in use, the quick presets and the way to the panel.
Rectangle {
    id: scene
    // Saved once the menu was asked to open.
    property bool settled: false
    width: 420
    height: 420
    color: Fx.base
    EqSplitPill {
        id: pill
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
    }
    Component.onCompleted: world.equalizer([], { on: true })
    Timer {
        interval: 100
        repeat: true
        running: !scene.settled
        onTriggered: scene.settled = pill.openMenu() !== null
    }
}
