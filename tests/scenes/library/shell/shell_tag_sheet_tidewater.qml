import QtQuick
import Kestrand

// The tag sheet opened by "Edit tracks…" on the page of the album "Tidewater".
LibraryShell {
    id: scene
    width: 1280
    height: 800
    readonly property bool endless: true
    property bool settled: false

    function albumScreen(item) {
        if (!item) return null
        if (item.screenModel !== undefined && item.screenModel !== null) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = albumScreen(item.children[i])
            if (found) return found
        }
        return null
    }
    function sheetIn(item) {
        if (!item) return false
        if (item.objectName === "tagSheetRows" && item.count > 0) return true
        for (let i = 0; i < item.children.length; ++i)
            if (sheetIn(item.children[i])) return true
        return false
    }
    Component.onCompleted: navigator.push(world.albumPage("Tidewater"))
    Timer {
        interval: 50
        repeat: true
        running: !scene.settled
        property bool asked: false
        onTriggered: {
            if (!asked) {
                const page = scene.albumScreen(scene)
                if (page && page.ready) {
                    asked = true
                    page.screenModel.editTracks()
                }
            } else if (scene.sheetIn(scene.Window.window ? scene.Window.window.contentItem : scene)) {
                scene.settled = true
            }
        }
    }
}
