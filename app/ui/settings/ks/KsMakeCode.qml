import QtQuick
import Kestrand

// "Make an invite code", then "Invite code ready" in the same dialog. `open(anchor)` shows it
// and returns its route, which closes with the made invite's id from "Done" and with nothing
// otherwise.
QtObject {
    id: launcher

    property var server: null
    property var route: null
    // The open dialog's model, for whoever opened it.
    property var model: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        KitDialog {
            id: box
            objectName: "ksMakeCode"
            dialogWidth: 520
            title: maker.ready ? "Invite code ready" : "Make an invite code"
            subtitle: maker.ready ? "Send it to them however you like." : "Give it to someone so they can join your server from Kestrand."

            KsMakeCodeModel { id: maker; server: launcher.server }
            readonly property alias model: maker
            Component.onCompleted: launcher.model = maker
            Component.onDestruction: maker.closed()
            Component { id: accessDialog; KsAccessDialog {} }

            function make() { maker.make(nameInput.text) }
            function changeAccess() {
                const opened = accessDialog.createObject(box, { server: launcher.server, title: "What they can do and see",
                                                                access: maker.access, saveTo: "" })
                const route = opened.open(box)
                if (!route) { opened.destroy(); return }
                route.closedWith.connect((access) => { if (access !== undefined && access !== null) maker.access = access })
                route.finished.connect(() => opened.destroy())
            }

            // The form.
            Column {
                visible: !maker.ready
                width: parent.width
                spacing: 20
                Column {
                    width: parent.width
                    spacing: 8
                    KitFieldLabel { width: parent.width; label: "Who it’s for"; note: "Optional" }
                    KitInput {
                        id: nameInput
                        width: parent.width
                        fieldName: "ksCodeFor"
                        label: "Who it’s for"
                        hint: "A name or a note"
                        autofocus: true
                        onSubmitted: () => box.make()
                    }
                    KitHelper { width: parent.width; text: "Only you see this. They choose their own name when they join." }
                }
                Column {
                    width: parent.width
                    spacing: 8
                    KitFieldLabel { width: parent.width; label: "Expires after" }
                    KitSeg {
                        objectName: "ksCodeLasts"
                        width: parent.width
                        expand: true
                        label: "Expires after"
                        options: maker.lastsOptions
                        value: maker.lasts
                        onChanged: (value) => maker.lasts = value
                    }
                    KitHelper { width: parent.width; text: "Codes work once, so it also stops working as soon as someone joins." }
                }
                Column {
                    visible: maker.showsAccess
                    width: parent.width
                    spacing: 8
                    KitFieldLabel { width: parent.width; label: "Access" }
                    KsAccessCard {
                        width: parent.width
                        texts: maker.accessTexts
                        onChange: maker.busy ? null : () => box.changeAccess()
                    }
                }
            }

            // The code, once made.
            KsCodeReady {
                visible: maker.ready
                width: parent.width
                model: maker
            }

            note: Component {
                Column {
                    visible: !maker.ready
                    spacing: 10
                    KsRightsTick {
                        visible: maker.rightsLoaded
                        width: parent.width
                        text: maker.rightsText
                        agreed: maker.agreed
                        onToggle: maker.busy ? null : () => maker.toggleAgreed()
                    }
                    FxSpinner { visible: !maker.rightsLoaded && maker.error === ""; size: 16 }
                    FxText {
                        objectName: "ksMakeCodeError"
                        visible: maker.error !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        style: Kit.style({ size: 12.5, color: "#FF9E9E" })
                        text: maker.error
                    }
                }
            }
            actions: [
                KitButton {
                    objectName: "ksMakeCodeCancel"
                    visible: !maker.ready
                    kind: "secondary"
                    text: "Cancel"
                    onTap: () => launcher.route.close(undefined)
                },
                KitButton {
                    objectName: "ksMakeCodeMake"
                    visible: !maker.ready
                    kind: "primary"
                    text: maker.makeLabel
                    onTap: maker.canMake ? () => box.make() : null
                },
                KitButton {
                    objectName: "ksCodeReadyDone"
                    visible: maker.ready
                    kind: "primary"
                    text: "Done"
                    onTap: () => launcher.route.close(true)
                }
            ]
        }
    }
}
