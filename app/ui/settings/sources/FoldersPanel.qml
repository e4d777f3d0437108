import QtQuick
import QtQuick.Dialogs
import Kestrand

// The folders of the Sources page: one row per music folder with its count, scan state and
// problem, then "Add folder", "Add from a NAS or PC", the running scan and "Rescan all".
Item {
    id: panel

    property alias appState: folders.appState
    property alias settings: folders.settings
    property var artistsPass: null

    objectName: "foldersPanel"
    implicitHeight: panelColumn.implicitHeight

    FoldersPanelModel { id: folders }

    ConfirmDialog {
        id: confirm
        confirmLabel: "Remove"
        confirmId: "folderRemoveConfirm"
        text: "Its tracks leave your collection, with their ratings, play counts and places in playlists here. The files themselves stay where they are."
    }
    function confirmRemove(id, name) {
        confirm.title = "Stop indexing " + name + "?"
        const route = confirm.open(panel)
        if (route) route.closedWith.connect((yes) => { if (yes === true) folders.remove(id) })
    }

    FolderDialog {
        id: picker
        objectName: "folderPicker"
        title: "Add folder"
        onAccepted: folders.addFolder(selectedFolder)
    }
    function pickAndAddFolder() {
        picker.currentFolder = folders.pickerFolder
        picker.open()
    }

    Column {
        id: panelColumn
        width: parent.width

        Item {
            visible: !folders.opened
            width: parent.width
            height: visible ? unopened.implicitHeight + 24 : 0
            FxText {
                id: unopened
                objectName: "foldersUnopened"
                x: 16
                y: 12
                width: parent.width - 32
                style: Kit.style({ size: 13, color: "#F0CF7A" })
                text: "The folder library could not be opened."
                wrapMode: Text.Wrap
            }
        }
        Item {
            visible: folders.opened && folders.rows.length === 0
            width: parent.width
            height: visible ? empty.implicitHeight + 24 : 0
            FxText {
                id: empty
                objectName: "foldersEmpty"
                x: 16
                y: 12
                width: parent.width - 32
                style: Kit.style({ size: 13, color: Kit.desc })
                text: "No folders yet."
            }
        }
        Repeater {
            model: folders.rowModel
            Column {
                required property var row
                required property int index
                width: panelColumn.width
                KitDivider { visible: index > 0; width: parent.width }
                FolderRow {
                    width: parent.width
                    folder: row
                    onRescan: () => folders.rescan(row.id)
                    onRemove: () => panel.confirmRemove(row.id, row.name)
                    onRename: (text) => folders.rename(row.id, text)
                    onBook: (on) => folders.setBook(row.id, on)
                }
            }
        }
        KitDivider { visible: folders.opened && folders.rows.length > 0; width: parent.width }
        Item {
            id: footer
            visible: folders.opened
            width: parent.width
            height: visible ? Math.max(left.height, right.height) + 24 : 0
            Flow {
                id: left
                x: 16
                y: 12
                width: footer.width - 32 - right.width - (right.width > 0 ? 8 : 0)
                spacing: 8
                KitButton {
                    objectName: "folders.add"
                    text: "Add folder"
                    icon: "plus"
                    kind: "primary"
                    onTap: () => panel.pickAndAddFolder()
                }
                KitButton {
                    objectName: "folders.addShare"
                    text: "Add from a NAS or PC"
                    icon: "hardDrive"
                    onTap: () => addShare.open(panel)
                }
            }
            Row {
                id: right
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: 12
                spacing: 8
                FxSpinner {
                    visible: folders.scanning
                    anchors.verticalCenter: parent.verticalCenter
                    size: 12
                }
                FxText {
                    objectName: "foldersScanLine"
                    visible: folders.scanning
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 220)
                    elide: Text.ElideRight
                    style: Kit.style({ size: 12, tabular: true, color: Kit.desc })
                    text: folders.scanLine
                }
                KitButton {
                    objectName: "folders.rescanAll"
                    text: "Rescan all"
                    icon: "refresh"
                    onTap: folders.rescanAllEnabled ? () => folders.rescanAll() : null
                }
            }
        }
    }

    AddShareDialog {
        id: addShare
        appState: folders.appState
    }
}
