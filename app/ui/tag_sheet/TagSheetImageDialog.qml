import QtQuick
import QtQuick.Dialogs
import Kestrand

// The system's open-file dialog for the sheet's cover: JPG, PNG and WebP images. Its route closes
// with the picked file's address, or nothing when the user cancelled.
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
        title: "Choose a cover"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Images (*.jpg *.jpeg *.png *.webp)"]
        onAccepted: launcher.finish(selectedFile)
        onRejected: launcher.finish(undefined)
    }
}
