import QtQuick
import Kestrand

// The search palette in its slim layout, 700 wide, with "night" typed: the hits of the folder that
// hold it, without the footer, the scope chip or library names.
LibraryShell {
    id: scene
    width: 700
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
            view.query = "night"
        }
    }
    Connections {
        target: scene.palette
        function onChanged() { if (!scene.palette.loading && scene.palette.resultsState === "list") scene.settled = true }
    }
}
