import QtQuick
import Kestrand

// The new smart playlist's editor after "Create playlist" with only a blank rule and no length:
// the footer says what it needs, in the warning colour, and nothing is saved.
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
        property int step: 0
        onTriggered: {
            const top = scene.Window.window ? scene.Window.window.contentItem : scene
            if (step === 0) {
                step = 1
                scene.model.newSmartPlaylist()
                return
            }
            const editor = scene.find(top, "smartEditor")
            const count = scene.find(top, "smart.count")
            if (step === 1 && editor && count && count.visible) {
                step = 2
                editor.model.save()
                return
            }
            const footer = scene.find(top, "smart.footer")
            if (step === 2 && footer && footer.text === "Give it a rule, or a number of tracks to keep") scene.settled = true
        }
    }
}
