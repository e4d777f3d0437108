import QtQuick
import Kestrand

// The queue card drawn flat in a pane of the collapsed player.
Item {
    id: pane
    objectName: "queuePane"
    property var player: null
    property var navigator: null
    property var pages: null
    property bool active: true
    property bool roomy: false
    property bool withPlayingFrom: true

    Loader {
        anchors.fill: parent
        anchors.leftMargin: pane.roomy ? 8 : 0
        anchors.rightMargin: pane.roomy ? 8 : 0
        active: pane.active
        sourceComponent: pane.player ? pane.player.screen("QueueCard") : null
        onLoaded: {
            const given = { view: "queue", flat: true, roomy: pane.roomy, withNowPlaying: false,
                            withPlayingFrom: pane.withPlayingFrom, pinned: false, canPin: true }
            for (const name in given) if (item.hasOwnProperty(name)) item[name] = given[name]
            if (item.hasOwnProperty("library") && pane.pages) item.library = pane.pages.view
        }
    }
}
