import QtQuick
import Kestrand

// One folder of the folders panel: its tile, its name (renamable in place) over its path, and at
// the right the scan state, its problem or its track count, the kind picker where there is room,
// "Rescan" and "Remove". A secondary click opens the same choices as a menu.
Item {
    id: row

    property var folder: ({})
    property var onRescan: null
    property var onRemove: null
    property var onRename: null
    property var onBook: null

    readonly property bool wide: width >= 520
    readonly property var warnColour: "#F0CF7A"

    objectName: "folderRow:" + folder.id
    implicitHeight: Math.max(36, names.implicitHeight) + 20

    function openMenu(x, y) {
        const entries = [
            { label: "Rename", icon: "pencil", onTap: () => nameView.start() },
            { label: "Holds audiobooks", icon: row.folder.isBook ? "check" : "audiobook", checked: row.folder.isBook,
              onTap: () => row.onBook(!row.folder.isBook) },
            { divider: true },
            row.folder.scanning ? { label: "Rescan", icon: "refresh" } : { label: "Rescan", icon: "refresh", onTap: () => row.onRescan() },
            { label: "Remove", icon: "trash", destructive: true, onTap: () => row.onRemove() }
        ]
        FxMenuHost.show(row, row.mapToItem(null, x, y), entries, { minWidth: 220 })
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: (mouse) => row.openMenu(mouse.x, mouse.y)
    }

    KitIconTile {
        id: tile
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        size: 36
        icon: row.folder.isBook ? "audiobook" : row.folder.onShare ? "hardDrive" : "folder"
    }
    Column {
        id: names
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        SourceName {
            id: nameView
            width: parent.width
            name: row.folder.name
            ownName: row.folder.ownName
            onRename: row.onRename
            fieldName: "folderNameField"
        }
        FxText {
            objectName: "folderPath"
            width: parent.width
            style: Kit.style({ size: 11.5, mono: true, color: Kit.dim })
            text: row.folder.path
            elide: Text.ElideMiddle
        }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        FxSpinner {
            visible: row.folder.scanning
            anchors.verticalCenter: parent.verticalCenter
            size: 12
        }
        FxText {
            objectName: "folderState"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 220)
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            style: Kit.style({ size: 12, tabular: true, color: row.folder.problem ? row.warnColour : Kit.desc })
            text: row.folder.state
        }
        Item { visible: row.wide; width: 6; height: 1 }
        SourceKindPicker {
            visible: row.wide
            anchors.verticalCenter: parent.verticalCenter
            name: row.folder.name
            isBook: row.folder.isBook
            onBook: row.onBook
        }
        KitIconButton {
            objectName: "folderRescan:" + row.folder.id
            anchors.verticalCenter: parent.verticalCenter
            icon: "refresh"
            tooltip: "Rescan"
            label: "Rescan " + row.folder.name
            onTap: row.folder.scanning ? null : () => row.onRescan()
        }
        KitIconButton {
            objectName: "folderRemove:" + row.folder.id
            anchors.verticalCenter: parent.verticalCenter
            icon: "trash"
            danger: true
            tooltip: "Remove"
            label: "Remove " + row.folder.name
            onTap: () => row.onRemove()
        }
    }
}
