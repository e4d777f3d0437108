import QtQuick
import Kestrand

// The metadata editor of an album with a right-to-left title on its Files page: the folder and
// the file names of right-to-left text stay plain and inside the dialog.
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
    Component.onCompleted: navigator.push(world.albumPage("مساء هادئ"))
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
            } else {
                const editor = scene.editorIn(scene.Window.window ? scene.Window.window.contentItem : scene)
                if (editor && editor.model) {
                    editor.model.goTo(2)
                    scene.settled = true
                }
            }
        }
    }
}
