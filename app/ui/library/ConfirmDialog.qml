import QtQuick
import Kestrand

// A question with "Cancel" and a primary answer; closes with true for the primary one, false for
// "Cancel", and nothing when dismissed.
QtObject {
    id: launcher

    property string title: ""
    property string text: ""
    property string cancelLabel: "Cancel"
    property string confirmLabel: "OK"
    property string confirmId: "confirm"
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxAlertDialog {
            objectName: "confirmDialog"
            title: launcher.title
            message: launcher.text
            actions: Component {
                Row {
                    spacing: 8
                    FxPill { objectName: "confirmCancel"; label: launcher.cancelLabel; action: () => launcher.route.close(false) }
                    FxPill { objectName: launcher.confirmId; label: launcher.confirmLabel; primary: true; action: () => launcher.route.close(true) }
                }
            }
        }
    }
}
