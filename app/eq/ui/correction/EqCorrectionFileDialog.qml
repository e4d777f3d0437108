import QtQuick
import QtQuick.Dialogs
import Kestrand

// The system's file dialog of the correction menu: open one correction file ("Equalizer
// settings", .txt), or save one as text under the suggested name. Its route closes with the
// chosen file's address, or nothing when the user cancelled.
QtObject {
    id: launcher

    property bool saving: false
    property string suggested: ""
    property var route: null

    function open(anchor) {
        route = routeMaker.createObject(null)
        chooser.parentWindow = anchor.Window.window
        if (saving && suggested !== "")
            chooser.selectedFile = chooser.currentFolder + "/" + encodeURIComponent(suggested)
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
        fileMode: launcher.saving ? FileDialog.SaveFile : FileDialog.OpenFile
        nameFilters: launcher.saving ? ["Text (*.txt)"] : ["Equalizer settings (*.txt)"]
        defaultSuffix: "txt"
        onAccepted: launcher.finish(selectedFile)
        onRejected: launcher.finish(undefined)
    }
}
