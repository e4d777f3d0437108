import QtQuick
import Kestrand

// "Smart playlist" in the sidebar: the editor of a new smart playlist over the library, its one
// blank Genre rule counting every track, with the first five of them (right-to-left and
// markup-looking titles among them) beside the form.
LibraryShell {
    id: scene
    width: 1280
    height: 800
    property bool settled: false

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        return null
    }
    Timer {
        interval: 50
        repeat: true
        running: !scene.settled
        property bool asked: false
        onTriggered: {
            if (!asked) {
                asked = true
                scene.model.newSmartPlaylist()
                return
            }
            const count = scene.find(scene.Window.window ? scene.Window.window.contentItem : scene, "smart.count")
            if (count && count.visible) scene.settled = true
        }
    }
}
