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
    property string cancelId: "confirmCancel"
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "confirmDialog"
            alert: true
            Column {
                width: 400
                spacing: 12
                FxText {
                    objectName: "alertTitle"
                    width: parent.width
                    style: Fx.heading
                    text: launcher.title
                    wrapMode: Text.Wrap
                }
                FxText {
                    objectName: "alertMessage"
                    width: parent.width
                    style: Fx.derive(Fx.body, 13.5, Fx.sub)
                    text: launcher.text
                    wrapMode: Text.Wrap
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    FxPill { objectName: launcher.cancelId; label: launcher.cancelLabel; action: () => launcher.route.close(false) }
                    FxPill { objectName: launcher.confirmId; label: launcher.confirmLabel; primary: true; action: () => launcher.route.close(true) }
                }
            }
        }
    }
}
