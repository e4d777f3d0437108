import QtQuick
import Kestrand

// A selected genre: its cluster, name and counts, the genres nearby, and play, dive and open.
GenreMapPanel {
    id: genrePanel
    objectName: "genreMapGenrePanel"

    property var panel: ({})
    property var map: null

    Item {
        width: parent.width
        height: 28
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6; height: 6; radius: 3
            color: genrePanel.panel.color || "transparent"
        }
        Mono {
            objectName: "genreMapClusterLine"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 14 - 32
            size: 10.5
            tint: Fx.sub
            text: genrePanel.panel.clusterLine || ""
        }
        FxIconButton {
            objectName: "genreMapClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "x"
            tooltip: "Close"
            boxSize: 28
            iconSize: 16
            action: () => genrePanel.map.close()
        }
    }
    FxText {
        objectName: "genreMapTitle"
        width: parent.width
        style: Fx.derive(Fx.displayStyle, 19)
        lineHeight: 24
        elide: Text.ElideRight
        maximumLineCount: 1
        text: genrePanel.panel.title || ""
    }
    Item { width: 1; height: 6 }
    Mono {
        objectName: "genreMapCounts"
        width: parent.width
        size: 10.5
        tint: Fx.dim
        text: genrePanel.panel.counts || ""
    }
    Column {
        visible: (genrePanel.panel.nearby || []).length > 0
        width: parent.width
        topPadding: 14
        spacing: 8
        Mono { size: 10.5; tint: Fx.dim; text: "NEARBY" }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: genrePanel.panel.nearby || []
                delegate: GenreMapChip {
                    required property var modelData
                    objectName: "genreMapNearby"
                    genre: modelData
                    action: () => genrePanel.map.selectGenre(modelData.genre)
                }
            }
        }
    }
    Item { width: 1; height: 16 }
    Flow {
        width: parent.width
        spacing: 8
        FxPill {
            objectName: "genreMapPlay"
            compact: true
            primary: true
            icon: "shuffle"
            label: genrePanel.panel.playLabel || ""
            action: () => genrePanel.map.playCluster()
        }
        FxPill {
            objectName: "genreMapDive"
            compact: true
            icon: "orbit"
            label: "Dive in"
            action: () => genrePanel.map.diveSelected()
        }
        FxPill {
            objectName: "genreMapOpenGenre"
            compact: true
            label: "Open genre"
            action: () => genrePanel.map.openGenre()
        }
    }
}
