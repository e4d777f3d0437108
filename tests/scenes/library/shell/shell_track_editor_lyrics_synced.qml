import QtQuick
import Kestrand

// The metadata editor of "Harbour Lights" on its Lyrics page: the synced lyrics of the .lrc file beside it.
LibraryShell {
    id: scene
    width: 1280
    height: 800
    // The hero's backdrop drifts for ever.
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
    function editorIn(item) {
        if (!item) return null
        if (item.objectName === "metadataEditor") return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = editorIn(item.children[i])
            if (found) return found
        }
        return null
    }
    // The track's own menu, as a right click on its row opens it: "Edit metadata…".
    function editTrack(list, row) {
        const entries = list.menu(row)
        for (let i = 0; i < entries.length; ++i)
            if (entries[i].label === "Edit metadata…") { entries[i].onTap(); return true }
        return false
    }
    Component.onCompleted: {
        // Nothing is looked up on the internet for a track without lyrics.
        world.lyricsOnline(false)
        navigator.push(world.albumPage("Tidewater"))
    }
    Timer {
        interval: 50
        repeat: true
        running: !scene.settled
        property bool asked: false
        property bool turned: false
        onTriggered: {
            if (!asked) {
                const page = scene.albumScreen(scene)
                if (page && page.ready && page.screenModel.trackList && page.screenModel.trackList.hasMenu(0))
                    asked = scene.editTrack(page.screenModel.trackList, 0)
                return
            }
            const editor = scene.editorIn(scene.Window.window ? scene.Window.window.contentItem : scene)
            if (!editor || !editor.model) return
            if (!turned) {
                editor.model.goTo(editor.model.pages.indexOf("Lyrics"))
                turned = true
            } else if (editor.model.lyrics && editor.model.lyrics.state !== "pending") {
                scene.settled = true
            }
        }
    }
}
