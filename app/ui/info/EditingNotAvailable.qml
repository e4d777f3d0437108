import QtQuick
import Kestrand

// The message shown instead of the editor when no source of the items takes edits: its title,
// the text naming the sources and one "OK".
QtObject {
    id: launcher

    property string title: ""
    property string text: ""
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxAlertDialog {
            objectName: "editingNotAvailable"
            title: launcher.title
            message: launcher.text
            actions: Component {
                FxPill { objectName: "editingOk"; height: 36; label: "OK"; primary: true; action: () => launcher.route.close(true) }
            }
        }
    }
}
