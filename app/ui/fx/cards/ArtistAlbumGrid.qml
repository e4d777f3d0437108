import QtQuick
import Kestrand

// The albums page grouped by album artist: for each run of one artist's albums a heading row,
// then rows of cards (the last row's empty cells stay empty), in one lazily built list that
// scrolls with smooth wheel steps. Row heights are known before the rows are built.
Item {
    id: grouped
    property var albums: []        // in album-artist order
    property real cardWidth: 168
    property var openAlbum: null
    property var playAlbum: null
    property var albumMenu: null
    property var openArtist: null
    property var offOf: null
    property var addressOf: null
    readonly property var layout: FxCards.artistAlbumRows(albums, width, cardWidth)
    readonly property alias view: rows

    ListView {
        id: rows
        objectName: "groupedRows"
        x: 32
        width: Math.max(0, parent.width - 64)
        height: parent.height
        bottomMargin: 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 400
        model: grouped.layout.rows
        delegate: Loader {
            id: row
            required property var modelData
            required property int index
            width: rows.width
            height: modelData.height
            sourceComponent: modelData.heading ? headingRow : cardRow
            property var rowData: modelData
        }
    }

    SmoothWheel {
        flickable: rows
    }

    Component {
        id: headingRow
        ArtistHeading {
            objectName: "groupHeading"
            width: rows.width
            group: grouped.layout.groups[parent.rowData.group]
            openArtist: grouped.openArtist
        }
    }
    Component {
        id: cardRow
        Row {
            id: albumRow
            objectName: "albumRow"
            spacing: 22
            readonly property var rowData: parent.rowData
            property int cardCount: rowData.cards
            Repeater {
                model: grouped.layout.count
                delegate: Item {
                    id: cell
                    required property int index
                    readonly property var album: index < albumRow.rowData.cards
                                                 ? grouped.layout.groups[albumRow.rowData.group].albums[albumRow.rowData.first + index]
                                                 : null
                    width: grouped.layout.cellWidth
                    height: grouped.layout.cellHeight
                    AlbumCardFor {
                        objectName: "groupedCard"
                        visible: cell.album !== null
                        anchors.fill: parent
                        album: cell.album || ({})
                        showArtist: false
                        openAlbum: grouped.openAlbum
                        playAlbum: grouped.playAlbum
                        albumMenu: grouped.albumMenu
                        openArtist: grouped.openArtist
                        off: cell.album !== null && typeof grouped.offOf === "function" ? grouped.offOf(cell.album) : false
                        address: cell.album !== null && typeof grouped.addressOf === "function" ? grouped.addressOf(cell.album) : ""
                    }
                }
            }
        }
    }
}
