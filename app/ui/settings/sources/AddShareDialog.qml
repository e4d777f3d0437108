import QtQuick
import Kestrand

// "A folder on a NAS or another PC": a network address and an optional login; "Add folder"
// connects the share, looks for the folder and adds it, and the dialog stays open with the
// failure's sentence when that fails. Nothing can close it while the add runs.
QtObject {
    id: launcher

    property var appState: null
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            id: box
            objectName: "addShareDialog"
            alert: true

            AddShareModel {
                id: share
                appState: launcher.appState
                onAdded: if (launcher.route) launcher.route.close(true)
                onBusyChanged: if (launcher.route) launcher.route.barrierDismissible = !busy
            }
            function add() {
                if (share.busy) return
                share.add(address.text, user.text, password.text)
            }

            Column {
                width: 420
                spacing: 12
                FxText {
                    objectName: "alertTitle"
                    width: parent.width
                    style: Fx.heading
                    text: "A folder on a NAS or another PC"
                    wrapMode: Text.Wrap
                }
                Column {
                    width: parent.width
                    spacing: 6
                    KitFieldLabel { width: parent.width; label: "Network address" }
                    KitInput {
                        id: address
                        width: parent.width
                        fieldName: "shareAddress"
                        label: "Network address"
                        hint: "\\\\nas\\Music"
                        autofocus: true
                        inputEnabled: !share.busy
                        onSubmitted: () => box.add()
                    }
                }
                Column {
                    width: parent.width
                    spacing: 6
                    KitFieldLabel { width: parent.width; label: "Username (if the share needs one)" }
                    KitInput {
                        id: user
                        width: parent.width
                        fieldName: "shareUser"
                        label: "Username (if the share needs one)"
                        inputEnabled: !share.busy
                        onSubmitted: () => box.add()
                    }
                }
                Column {
                    width: parent.width
                    spacing: 6
                    KitFieldLabel { width: parent.width; label: "Password" }
                    KitInput {
                        id: password
                        width: parent.width
                        fieldName: "sharePassword"
                        label: "Password"
                        obscure: true
                        inputEnabled: !share.busy
                        onSubmitted: () => box.add()
                    }
                }
                FxText {
                    objectName: share.error !== "" ? "shareError" : "shareHelp"
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: Kit.style({ size: 12, color: share.error !== "" ? "#FF9E9E" : Kit.desc })
                    text: share.error !== "" ? share.error : share.help
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    FxPill { objectName: "shareCancel"; label: "Cancel"; action: share.busy ? null : () => launcher.route.close(false) }
                    FxPill {
                        objectName: "shareAdd"
                        label: share.busy ? "Connecting…" : "Add folder"
                        primary: true
                        action: share.busy ? null : () => box.add()
                    }
                }
            }
        }
    }
}
