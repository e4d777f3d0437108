import QtQuick
import Kestrand

// "Add a server" or "Edit connection": the kinds as blocks, then the picked kind's form; for
// Jellyfin also Quick Connect, whose code waits in a view of its own. Connect closes the dialog,
// and the connection is made after it has gone, so that the server panel shows its progress and
// its failure. Made by the opener, once per opening.
QtObject {
    id: launcher

    property var appState: null
    property string editing: ""
    // Opened from a KS Server row to make its owner account with the code this device holds.
    property bool ownerSetup: false
    property var kinds: []
    // Starts the Plex sign-in (after the dialog has gone); without it Plex is not offered.
    property var onPlex: null
    property var route: null

    // A KS Server pairing link, put into the address field.
    property string pairLink: ""

    property AddServerModel model: AddServerModel {
        appState: launcher.appState
        editing: launcher.editing
        ownerSetup: launcher.ownerSetup
        pairLink: launcher.pairLink
        kinds: launcher.kinds
        plexOffered: typeof launcher.onPlex === "function"
        onCloseAsked: if (launcher.route) launcher.route.close(true)
    }

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        if (route) route.finished.connect(() => {
            launcher.model.closed()
            if (launcher.model.picked === "plex") {
                if (typeof launcher.onPlex === "function") launcher.onPlex()
            } else {
                launcher.model.runAction()
            }
        })
        return route
    }

    property Component dialog: Component {
        FxDialog {
            id: box
            objectName: "addServerDialog"
            alert: true
            readonly property var m: launcher.model
            readonly property var pickedKind: {
                for (const kind of m.offered) if (kind.kind === m.picked) return kind
                return null
            }
            readonly property var ks: m.ks
            function connect() {
                if (ks) { if (ks.canGo) m.connectServer(ksSteps.passwordText) }
                else if (!m.busy) m.connectServer(password.text)
            }

            // From the keyboard: the first step opens with its first kind focused (its ring shown),
            // Up and Down move between the kinds, Enter or Space picks one, and the step that follows
            // opens with the focus in its first field.
            function focusKind(index) {
                const block = kindBlocks.itemAt(index)
                if (block && block.visible && block.actionable) block.focusControl.forceActiveFocus(Qt.TabFocusReason)
            }
            function moveKind(step, event) {
                let at = -1
                for (let i = 0; i < kindBlocks.count; ++i)
                    if (kindBlocks.itemAt(i).hasActiveFocus) at = i
                if (at < 0) {
                    event.accepted = false
                    return
                }
                for (let i = at + step; i >= 0 && i < kindBlocks.count; i += step) {
                    const block = kindBlocks.itemAt(i)
                    if (block.visible && block.actionable) {
                        box.focusKind(i)
                        return
                    }
                }
            }
            function focusStep() {
                if (m.quickPending) return
                if (m.picked === "") focusKind(0)
                else if (box.ks) ksSteps.focusFirst()
                else if (m.picked !== "plex") address.forceFocus()
            }
            readonly property string pickedKindName: m.picked
            onPickedKindNameChanged: Qt.callLater(box.focusStep)
            Component.onCompleted: if (m.picked === "") Qt.callLater(box.focusStep)

            Column {
                width: 440
                spacing: 12
                FxText {
                    objectName: "alertTitle"
                    width: parent.width
                    style: Fx.heading
                    text: box.m.title
                }

                // The kinds, or the picked one.
                Column {
                    visible: !box.m.quickPending && (!box.ks || box.ks.showsKinds)
                    width: parent.width
                    spacing: 8
                    Keys.onUpPressed: (event) => box.moveKind(-1, event)
                    Keys.onDownPressed: (event) => box.moveKind(1, event)
                    Repeater {
                        id: kindBlocks
                        model: box.m.offered
                        KitPressable {
                            id: block
                            required property var modelData
                            readonly property bool isPicked: box.m.picked === modelData.kind
                            visible: box.m.picked === "" || isPicked
                            objectName: "serverKind:" + modelData.kind
                            width: parent.width
                            implicitHeight: 60
                            radius: 10
                            label: modelData.name + (isPicked ? ": change" : "")
                            onTap: isPicked ? (box.m.canUnpick ? () => box.m.unpick() : null) : () => box.m.pick(modelData.kind)
                            Rectangle {
                                anchors.fill: parent
                                radius: 10
                                color: block.hovered ? "#1C1C23" : "#15151A"
                                border.width: 1
                                border.color: block.isPicked ? "#3A2F66" : "#23232B"
                                Behavior on color { ColorAnimation { duration: 120 } }
                            }
                            KitIconTile {
                                id: kindTile
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                size: 40
                                mark: Component {
                                    SourceMark { objectName: "serverKindMark"; kind: block.modelData.kind; size: 22 }
                                }
                            }
                            Column {
                                anchors.left: kindTile.right
                                anchors.leftMargin: 12
                                anchors.right: trailingText.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                FxText { width: parent.width; style: Kit.style({ size: 13.5, weight: 600 }); text: block.modelData.name }
                                FxText {
                                    width: parent.width
                                    style: Kit.style({ size: 12, color: Kit.desc })
                                    text: block.modelData.desc
                                    elide: Text.ElideRight
                                }
                            }
                            FxText {
                                id: trailingText
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                style: Kit.style({ size: 12, weight: 550, color: Kit.lightAccent })
                                text: block.isPicked ? (box.m.canUnpick ? "Change" : "") : "›"
                            }
                        }
                    }
                }

                // A KS Server's steps.
                KsSteps {
                    id: ksSteps
                    visible: box.ks !== null
                    width: parent.width
                    ks: box.ks
                    hint: box.pickedKind ? box.pickedKind.hint : ""
                    onGo: () => box.connect()
                }

                // The form of the picked kind.
                Column {
                    visible: box.m.picked !== "" && box.m.picked !== "plex" && box.m.picked !== "ksserver" && !box.m.quickPending
                    width: parent.width
                    spacing: 12
                    Column {
                        width: parent.width
                        spacing: 6
                        KitFieldLabel { width: parent.width; label: "Server address" }
                        KitInput {
                            id: address
                            width: parent.width
                            fieldName: "serverAddress"
                            label: "Server address"
                            hint: box.pickedKind ? box.pickedKind.hint : ""
                            text: box.m.url
                            onChanged: (value) => box.m.url = value
                            autofocus: true
                            inputEnabled: !box.m.busy
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 6
                        KitFieldLabel { width: parent.width; label: "Username" }
                        KitInput {
                            width: parent.width
                            fieldName: "serverUser"
                            label: "Username"
                            text: box.m.user
                            onChanged: (value) => box.m.user = value
                            inputEnabled: !box.m.busy
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 6
                        KitFieldLabel { width: parent.width; label: "Password" }
                        KitInput {
                            id: password
                            width: parent.width
                            fieldName: "serverPassword"
                            label: "Password"
                            obscure: true
                            inputEnabled: !box.m.busy
                            onSubmitted: () => box.connect()
                        }
                    }
                    FxText {
                        objectName: box.m.error !== "" ? "serverDialogError" : "serverDialogNote"
                        visible: text !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        style: Kit.style({ size: 12, color: box.m.error !== "" ? "#FF9E9E" : Kit.dim })
                        text: box.m.note
                    }
                }

                // Quick Connect: the code to enter elsewhere, while the dialog asks whether it was.
                Column {
                    visible: box.m.quickPending
                    width: parent.width
                    spacing: 14
                    FxText {
                        width: parent.width
                        wrapMode: Text.Wrap
                        style: Fx.derive(Fx.body, 13.5, Fx.sub)
                        text: "In Jellyfin on your phone, in a browser or in another app where you are signed in, open your profile, then Quick Connect, and enter this code."
                    }
                    TextEdit {
                        objectName: "quickCode"
                        anchors.horizontalCenter: parent.horizontalCenter
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        font.family: Kit.style({ mono: true }).font.family
                        font.pixelSize: 34
                        font.letterSpacing: 6
                        color: Kit.text
                        text: box.m.quickCode
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        FxSpinner { size: 12; anchors.verticalCenter: parent.verticalCenter }
                        FxText { style: Kit.style({ size: 12.5, color: Kit.desc }); text: "Waiting for the code" }
                    }
                }

                Row {
                    anchors.right: parent.right
                    spacing: 8
                    FxPill {
                        objectName: "serverQuick"
                        visible: box.m.picked === "jellyfin" && !box.m.quickPending
                        height: 36
                        label: box.m.busy ? "Asking…" : "Use Quick Connect"
                        action: box.m.busy ? null : () => box.m.startQuick()
                    }
                    FxPill {
                        objectName: "quickBack"
                        visible: box.m.quickPending
                        height: 36
                        label: "Back"
                        action: () => box.m.back("")
                    }
                    FxPill {
                        objectName: "ksBack"
                        visible: box.ks !== null && box.ks.hasBack
                        height: 36
                        label: "Back"
                        action: box.ks && !box.ks.busy ? () => box.ks.back() : null
                    }
                    FxPill {
                        objectName: "serverCancel"
                        height: 36
                        label: "Cancel"
                        action: () => launcher.route.close(undefined)
                    }
                    FxPill {
                        objectName: "serverConnect"
                        visible: box.m.picked !== "" && box.m.picked !== "plex" && !box.m.quickPending
                        height: 36
                        label: box.ks ? box.ks.primaryLabel : "Connect"
                        primary: true
                        action: (box.ks ? !box.ks.canGo : box.m.busy) ? null : () => box.connect()
                    }
                }
            }
        }
    }
}
