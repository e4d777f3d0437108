import QtQuick
import Kestrand

// The metadata editor opened from the page of an album whose title looks like HTML: it shows
// as written, not as markup.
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
        if (!item) return false
        if (item.objectName === "metadataEditor") return true
        for (let i = 0; i < item.children.length; ++i)
            if (editorIn(item.children[i])) return true
        return false
    }
    Component.onCompleted: navigator.push(world.albumPage("<b>Not bold</b> & <i>plain</i>"))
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
                    page.screenModel.edit()
                }
            } else if (scene.editorIn(scene.Window.window ? scene.Window.window.contentItem : scene)) {
                scene.settled = true
            }
        }
    }
}
