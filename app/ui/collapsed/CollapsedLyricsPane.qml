import QtQuick
import Kestrand

// The lyrics card drawn bare in a pane of the collapsed player; it takes keyboard focus only
// when the pane was opened by key.
Item {
    id: pane
    objectName: "lyricsPane"
    property var player: null
    property var navigator: null
    property var pages: null
    property bool takeFocus: false
    readonly property var card: lyricsSlot.item

    Loader {
        id: lyricsSlot
        objectName: "lyricsCardSlot"
        anchors.fill: parent
        sourceComponent: pane.player ? pane.player.screen("LyricsCard") : null
        onLoaded: {
            const given = { pinned: false, canPin: true, bare: true }
            for (const name in given) if (item.hasOwnProperty(name)) item[name] = given[name]
            if (item.hasOwnProperty("lyrics")) item.lyrics = pane.player.lyricsService()
            if (item.hasOwnProperty("takeFocus")) item.takeFocus = pane.takeFocus
            if (item.hasOwnProperty("openSettings") && typeof pane.player.onSettings === "function")
                item.openSettings = (row) => pane.player.onSettings(row)
        }
    }
}
