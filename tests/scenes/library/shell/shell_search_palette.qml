import QtQuick
import Kestrand

// The search palette over Home, opened as Ctrl+K opens it, with "a" typed: artists, albums,
// tracks, playlists and radios of the folder in groups, a 300-character album title, markup-looking
// names shown as written, the matched letters underlined.
LibraryShell {
    id: scene
    width: 1280
    height: 800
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
    Timer {
        interval: 1
        running: true
        onTriggered: {
            const view = scene.viewIn(scene.openSearch())
            if (!view) return
            scene.palette = view.model
            view.query = "a"
        }
    }
    Connections {
        target: scene.palette
        function onChanged() { if (!scene.palette.loading && scene.palette.resultsState === "list") scene.settled = true }
    }
}
