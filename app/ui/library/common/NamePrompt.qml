import QtQuick
import Kestrand

// The name prompt: a title, one field with the initial text and the pills "Cancel" and "Save".
// Closes with the text as typed, or nothing when cancelled or dismissed.
QtObject {
    id: launcher

    property string title: ""
    property string initial: ""
    property string label: "Name"
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "namePrompt"
            Column {
                spacing: 16
                FxText {
                    objectName: "promptTitle"
                    width: 360
                    style: Fx.heading
                    text: launcher.title
                    elide: Text.ElideRight
                }
                NameField {
                    id: nameField
                    objectName: "nameField"
                    width: 360
                    label: launcher.label
                    text: launcher.initial
                    onSubmitted: (text) => launcher.route.close(text)
                    Component.onCompleted: Qt.callLater(focusField)
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    FxPill { objectName: "promptCancel"; height: 36; label: "Cancel"; action: () => launcher.route.close(undefined) }
                    FxPill {
                        objectName: "promptSave"
                        height: 36
                        label: "Save"
                        primary: true
                        action: () => launcher.route.close(nameField.text)
                    }
                }
            }
        }
    }
}
