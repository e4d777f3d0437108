import QtQuick
import Kestrand

// The tag sheet opened by "Edit tracks…" on the page of the album "Tidewater", with the first
// track's genre cell open as chips and "el" typed, so that the library's genres are offered.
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
        property bool editing: false
        property int waited: 0
        onTriggered: {
            const root = scene.Window.window ? scene.Window.window.contentItem : scene
            if (!asked) {
                const page = scene.albumScreen(scene)
                if (page && page.ready) {
                    asked = true
                    page.screenModel.editTracks()
                }
            } else if (!editing) {
                const view = scene.named(root, "tagSheet")
                const rows = scene.named(root, "tagSheetRows")
                if (!view || !view.sheet || !rows || rows.count === 0 || view.sheet.knownGenres.length === 0) return
                const columns = view.sheet.columns
                for (let i = 0; i < columns.length; ++i) {
                    if (columns[i].name !== "genre") continue
                    view.sheet.pointerDown(0, i, false)
                    view.sheet.pointerUp()
                    view.sheet.beginEdit("")
                    editing = true
                }
            } else if (++waited === 4) {
                const input = scene.named(root, "tagFieldInput")
                const chips = scene.named(root, "tagSheetChipEditor")
                if (input && chips) {
                    input.forceActiveFocus()
                    input.text = "el"
                    chips.model.type("el")
                }
            } else if (waited > 10) {
                scene.settled = true
            }
        }
    }
}
