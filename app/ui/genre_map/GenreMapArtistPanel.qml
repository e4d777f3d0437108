import QtQuick
import Kestrand

// A selected artist of a dived genre: core or crossover, its name and counts with its picture,
// the other genres it plays, and play, edit genres and open.
GenreMapPanel {
    id: artistPanel
    objectName: "genreMapArtistPanel"

    property var panel: ({})
    property var map: null
    readonly property bool pictured: (panel.picture || "") !== ""

    Item {
        width: parent.width
        height: 28
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6; height: 6; radius: 3
            color: artistPanel.panel.color || "transparent"
        }
        Mono {
            objectName: "genreMapArtistKind"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 14 - 32
            size: 10.5
            tint: Fx.sub
            text: artistPanel.panel.kind || ""
        }
        FxIconButton {
            objectName: "genreMapClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "x"
            tooltip: "Close"
            boxSize: 28
            iconSize: 16
            action: () => artistPanel.map.close()
        }
    }
    Row {
        width: parent.width
        spacing: artistPanel.pictured ? 14 : 0
        FxArt {
            visible: artistPanel.pictured
            width: artistPanel.pictured ? 52 : 0
            height: 52
            round: true
            glyph: "person"
            address: artistPanel.panel.picture || ""
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            width: parent.width - (artistPanel.pictured ? 66 : 0)
            anchors.verticalCenter: parent.verticalCenter
            FxText {
                objectName: "genreMapTitle"
                width: parent.width
                style: Fx.derive(Fx.displayStyle, 19)
                lineHeight: 24
                elide: Text.ElideRight
                maximumLineCount: 1
                text: artistPanel.panel.title || ""
            }
            Item { width: 1; height: 6 }
            Mono {
                objectName: "genreMapCounts"
                width: parent.width
                size: 10.5
                tint: Fx.dim
                text: artistPanel.panel.counts || ""
            }
        }
    }
    Column {
        visible: (artistPanel.panel.alsoIn || []).length > 0
        width: parent.width
        topPadding: 14
        spacing: 8
        Mono { size: 10.5; tint: Fx.dim; text: "ALSO IN" }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: artistPanel.panel.alsoIn || []
                delegate: GenreMapChip {
                    required property var modelData
                    objectName: "genreMapAlsoIn"
                    genre: modelData
                    action: () => artistPanel.map.jumpTo(modelData.genre)
                }
            }
        }
    }
    Item { width: 1; height: 16 }
    Flow {
        width: parent.width
        spacing: 8
        FxPill {
            objectName: "genreMapPlayArtist"
            compact: true
            primary: true
            icon: "play"
            label: "Play"
            action: () => artistPanel.map.playArtist()
        }
        FxPill {
            objectName: "genreMapEditGenres"
            compact: true
            icon: "pencil"
            label: "Edit genres"
            action: () => artistPanel.map.editGenres()
        }
        FxPill {
            objectName: "genreMapOpenArtist"
            compact: true
            label: "Open artist"
            action: artistPanel.panel.canOpen ? () => artistPanel.map.openArtist() : null
        }
    }
}
