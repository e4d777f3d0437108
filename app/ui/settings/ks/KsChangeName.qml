import QtQuick
import Kestrand

// "Your name on …": the signed-in account's own name on a KS Server, the name it signs in with.
QtObject {
    id: launcher

    property var appState: null
    property string sourceTag: ""
    property string currentName: ""
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            id: box
            objectName: "ksChangeName"
            alert: true
            property string typed: launcher.currentName
            KsChangeNameModel {
                id: naming
                appState: launcher.appState
                sourceTag: launcher.sourceTag
                currentName: launcher.currentName
                onDone: launcher.route.close(true)
            }
            readonly property alias model: naming
            function save() { naming.save(box.typed) }
            Column {
                width: 420
                spacing: 12
                FxText {
                    objectName: "alertTitle"
                    width: parent.width
                    style: Fx.heading
                    wrapMode: Text.Wrap
                    text: naming.title
                }
                KitFieldLabel { width: parent.width; label: "Your name" }
                KitInput {
                    width: parent.width
                    fieldName: "ksNameField"
                    label: "Your name"
                    text: launcher.currentName
                    autofocus: true
                    inputEnabled: !naming.saving
                    onChanged: (text) => box.typed = text
                    onSubmitted: () => box.save()
                }
                KitHelper { width: parent.width; text: "You sign in with it." }
                FxText {
                    objectName: "ksNameError"
                    visible: naming.error !== ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: Kit.style({ size: 12.5, color: "#FF9E9E" })
                    text: naming.error
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    KitButton { objectName: "ksNameCancel"; kind: "secondary"; text: "Cancel"; onTap: () => launcher.route.close(undefined) }
                    KitButton {
                        objectName: "ksNameSave"
                        kind: "primary"
                        text: naming.saving ? "Saving…" : "Save"
                        onTap: naming.canSave(box.typed) ? () => box.save() : null
                    }
                }
            }
        }
    }
}
