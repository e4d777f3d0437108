import QtQuick
import Kestrand

// The collapsed player's now-playing root pane: the large now-playing view in the narrow
// layout; in the wide layout, where the left column already shows now playing, the queue.
Item {
    id: pane
    objectName: "nowPlayingPane"
    property var player: null
    property var navigator: null
    property var pages: null
    readonly property bool wide: player ? player.wideLayout : false

    Loader {
        objectName: "nowPlayingViewSlot"
        anchors.fill: parent
        active: !pane.wide && pane.player !== null
        sourceComponent: pane.player ? pane.player.screen("NowPlayingView") : null
        onLoaded: pane.player.placeNowPlaying(item, true)
    }
    CollapsedQueuePane {
        anchors.fill: parent
        visible: pane.wide
        active: pane.wide
        player: pane.player
        pages: pane.pages
        roomy: true
        withPlayingFrom: false
    }
}
