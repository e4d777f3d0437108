import QtQuick
import QtQuick.Dialogs
import Kestrand

// The system's open-file dialog for one lyrics file (".lrc" or ".txt"). Its route closes with the
// picked file's address, or nothing when the user cancelled.
QtObject {
    id: launcher

    property var route: null

    function open(anchor) {
        route = routeMaker.createObject(null)
        chooser.parentWindow = anchor.Window.window
        chooser.open()
        return route
    }

    function finish(value) {
        const shown = route
        route = null
        if (!shown) return
        shown.closedWith(value)
        shown.destroy()
    }

    property Component routeMaker: Component {
        QtObject { signal closedWith(var value) }
    }

    property FileDialog chooser: FileDialog {
        fileMode: FileDialog.OpenFile
        nameFilters: ["Lyrics (*.lrc *.txt)"]
        onAccepted: launcher.finish(selectedFile)
        onRejected: launcher.finish(undefined)
    }
}
