import QtQuick
import Kestrand

// The metadata editor's artwork page: the picture in its well, its title, the new picture's size
// and format, what a pending change does, and the buttons that choose a file, remove the
// picture or drop the pending change.
Item {
    id: panel

    property MetadataEditorModel model: null
    property var pick: null // function(): opens the file chooser

    implicitHeight: Math.max(well.height, facts.height)

    ArtworkWell {
        id: well
        objectName: "artworkWell"
        width: 240
        height: 240
        address: panel.model ? panel.model.artAddress : ""
        busy: panel.model ? panel.model.artBusy : false
        noun: "artwork"
        label: panel.model ? panel.model.artTitle : ""
        glyph: "disc"
        pick: panel.model && panel.model.canSetArt ? panel.pick : null
        drop: panel.model && panel.model.canSetArt ? (url) => panel.model.useArtFile(url) : null
    }

    Column {
        id: facts
        anchors.left: well.right
        anchors.leftMargin: 24
        anchors.right: parent.right
        spacing: 8
        FxText {
            objectName: "artTitle"
            width: parent.width
            style: Fx.derive(Fx.row, 15, Fx.text, 600)
            text: panel.model ? panel.model.artTitle : ""
        }
        FxText {
            objectName: "artDetail"
            visible: text !== ""
            width: parent.width
            style: Fx.monoAt(12, Fx.sub)
            text: panel.model ? panel.model.artDetail : ""
        }
        FxText {
            objectName: "artNote"
            visible: text !== ""
            width: parent.width
            style: Fx.derive(Fx.row, 12.5, panel.model && panel.model.artPending ? Fx.accent : Fx.dim)
            text: panel.model ? panel.model.artNote : ""
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Item { width: 1; height: 6 }
        Flow {
            width: parent.width
            spacing: 8
            FxPill {
                objectName: "artFindOnline"
                visible: panel.model && panel.model.canSetArt && panel.model.findsOnline
                height: 32
                icon: "search"
                label: "Find online…"
                action: panel.model && panel.model.canSetArt && !panel.model.artBusy ? () => panel.model.findArt() : null
            }
            FxPill {
                objectName: "artChoose"
                visible: panel.model && panel.model.canSetArt
                height: 32
                icon: "upload"
                label: "Choose file…"
                action: panel.model && panel.model.canSetArt && !panel.model.artBusy ? () => panel.pick() : null
            }
            FxPill {
                objectName: "artRemove"
                visible: panel.model && panel.model.canRemoveArt
                height: 32
                icon: "trash"
                label: "Remove"
                action: panel.model && panel.model.canRemoveArt ? () => panel.model.removeArt() : null
            }
            FxPill {
                objectName: "artRevert"
                visible: panel.model && panel.model.artPending
                height: 32
                icon: "undo"
                label: "Revert"
                action: panel.model && panel.model.artPending && !panel.model.saving ? () => panel.model.revertArt() : null
            }
        }
    }
}
