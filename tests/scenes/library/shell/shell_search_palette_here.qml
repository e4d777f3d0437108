import QtQuick
import Kestrand

// The search palette over the page of Late night drives, as Ctrl+K opens it there: its here scope,
// "In Late night drives", with "s" typed: the page's rows that hold it, with their numbers.
LibraryShell {
    id: scene
    width: 1280
    height: 800
    // The hero's backdrop drifts for ever.
    readonly property bool endless: true
    property bool settled: false
    property var palette: null

    function viewIn(item, name) {
        if (!item) return null
        if (item.objectName === (name || "searchPaletteView")) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = viewIn(item.children[i], name)
            if (found) return found
        }
        return null
    }
    Component.onCompleted: navigator.openPlaylist(world.playlist("Late night drives"))
    Timer {
        // Once the page lists its rows.
        interval: 20
        repeat: true
        running: true
        onTriggered: {
            const rows = scene.viewIn(scene, "playlistRows")
            if (!rows || rows.count === 0) return
            stop()
            const view = scene.viewIn(scene.openSearch())
            if (!view) return
            scene.palette = view.model
            view.query = "s"
        }
    }
    Connections {
        target: scene.palette
        function onChanged() { if (!scene.palette.loading && scene.palette.resultsState === "list") scene.settled = true }
    }
}
