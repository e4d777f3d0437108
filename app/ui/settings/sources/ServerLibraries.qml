import QtQuick
import Kestrand

// The libraries of an opened server card in a well: each with its name (renamable in place),
// what it holds and whether it is in the collection, then whether tags are read from the files.
KitWell {
    id: well

    property var server: ({})
    property var panel: null // the ServerPanelModel

    objectName: "serverLibraries:" + server.tag

    Item {
        visible: well.server.libraries.length === 0
        width: well.width - 26
        height: visible ? noLibraries.implicitHeight + 16 : 0
        FxText {
            id: noLibraries
            x: 14
            y: 8
            width: parent.width - 28
            style: Kit.style({ size: 12.5, color: Kit.desc })
            text: "No music libraries on this server."
        }
    }
    Repeater {
        model: well.server.libraries
        Item {
            id: libraryRow
            required property var modelData
            objectName: "libraryRow:" + modelData.id
            width: well.width - 26
            height: 44
            readonly property var renameAction: modelData.canRename ? (text) => well.panel.renameLibrary(well.server.tag, modelData.id, text) : null
            readonly property var toggleAction: modelData.canToggle ? (on) => well.panel.setLibraryOn(well.server.tag, modelData.id, on) : null
            readonly property var bookAction: (on) => well.panel.setBook(well.server.tag, modelData.id, on)

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onPressed: (mouse) => {
                    const entries = []
                    if (libraryRow.renameAction) entries.push({ label: "Rename", icon: "pencil", onTap: () => libraryName.start() })
                    entries.push({ label: "Holds audiobooks", icon: modelData.isBook ? "check" : "audiobook", checked: modelData.isBook,
                                   onTap: () => libraryRow.bookAction(!modelData.isBook) })
                    if (libraryRow.toggleAction) {
                        entries.push({ divider: true })
                        entries.push(modelData.on ? { label: "Leave out of your collection", icon: "eyeOff", onTap: () => libraryRow.toggleAction(false) }
                                                  : { label: "Put back in your collection", icon: "eye", onTap: () => libraryRow.toggleAction(true) })
                    }
                    FxMenuHost.show(libraryRow, libraryRow.mapToItem(null, mouse.x, mouse.y), entries, { minWidth: 220 })
                }
            }
            KitIconTile {
                id: libraryTile
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                size: 28
                bordered: false
                radius: 7
                icon: modelData.isBook ? "audiobook" : "library"
            }
            SourceName {
                id: libraryName
                anchors.left: libraryTile.right
                anchors.leftMargin: 10
                anchors.right: libraryControls.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: modelData.name
                ownName: modelData.ownName
                style: Kit.style({ size: 13, weight: 500, color: modelData.on ? Kit.text : Kit.dim })
                onRename: libraryRow.renameAction
                fieldName: "libraryNameField"
            }
            Row {
                id: libraryControls
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                SourceKindPicker {
                    visible: libraryRow.width >= 320
                    name: modelData.name
                    isBook: modelData.isBook
                    onBook: libraryRow.bookAction
                }
                KitSwitch {
                    objectName: "librarySwitch:" + modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    value: modelData.on
                    onChanged: libraryRow.toggleAction
                    label: modelData.name + " in your collection"
                }
            }
        }
    }
    Item {
        visible: well.server.fileTagsRow
        width: well.width - 26
        height: visible ? tagsText.height + 20 : 0
        Column {
            id: tagsText
            x: 14
            y: 10
            width: parent.width - 28 - tagsSwitch.width - 12
            spacing: 2
            FxText {
                width: parent.width
                style: Kit.style({ size: 13, weight: 500 })
                text: "Read tags from the files"
            }
            FxText {
                width: parent.width
                wrapMode: Text.Wrap
                style: Kit.descStyle
                text: "Reads composers, conductors, BPM and other tags the server doesn’t pass on, straight from your files. Each file is read once; after that, only new or changed tracks."
            }
        }
        KitSwitch {
            id: tagsSwitch
            objectName: "fileTagsSwitch:" + well.server.tag
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            value: well.server.readsFileTags
            label: "Read tags from the files of " + well.server.name
            onChanged: well.server.rowBusy ? null : (on) => well.panel.setReadsFileTags(well.server.tag, on)
        }
    }
}
