import QtQuick
import Kestrand

// The tag sheet opened by "Edit tracks…" on the page of the album "Tidewater", with the menu of
// its "Tracks" title open.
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
    function named(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name)
            if (found) return found
        }
        return null
    }
    Component.onCompleted: navigator.push(world.albumPage("Tidewater"))
    Timer {
        interval: 50
        repeat: true
        running: !scene.settled
        property bool asked: false
        property bool opened: false
        property int waited: 0
        onTriggered: {
            if (!asked) {
                const page = scene.albumScreen(scene)
                if (page && page.ready) {
                    asked = true
                    page.screenModel.editTracks()
                }
            } else if (!opened) {
                const root = scene.Window.window ? scene.Window.window.contentItem : scene
                const rows = scene.named(root, "tagSheetRows")
                const title = scene.named(root, "sheetMenuTitle_Tracks")
                if (rows && rows.count > 0 && title) {
                    opened = true
                    title.action()
                }
            } else if (++waited > 8) {
                scene.settled = true
            }
        }
    }
}
