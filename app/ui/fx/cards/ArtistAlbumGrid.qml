import QtQuick
import Kestrand

// The albums page grouped by album artist: for each run of one artist's albums a heading row,
// then rows of cards (the last row's empty cells stay empty), in one lazily built list that
// scrolls with smooth wheel steps. Row heights are known before the rows are built. It is a Tab
// stop, its first album current when the keys come to it without one: the arrows move the
// current album (Up and Down to the same column of the next row of cards, across the headings),
// Page Up and Down by a page, Home and End to the ends, with the ring on the album and the list
// showing its row; Enter opens it as a click does.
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
    // The current album, by its place in `albums`; -1 for none.
    property int currentAlbum: -1

    function showCurrent() {
        const row = FxCards.groupedRowOf(grouped.layout.rows, grouped.currentAlbum)
        if (row < 0) return
        // The heading over a group's first row shows with it.
        if (row > 0 && grouped.layout.rows[row - 1].heading) rows.positionViewAtIndex(row - 1, ListView.Contain)
        rows.positionViewAtIndex(row, ListView.Contain)
    }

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

        activeFocusOnTab: grouped.albums.length > 0
        keyNavigationEnabled: false
        onActiveFocusChanged: {
            if (!activeFocus || grouped.albums.length === 0) return
            if (grouped.currentAlbum < 0 || grouped.currentAlbum >= grouped.albums.length) grouped.currentAlbum = 0
            grouped.showCurrent()
        }
        Keys.onPressed: (event) => {
            const pageRows = Math.max(1, Math.floor(rows.height / Math.max(1, grouped.layout.cellHeight)))
            const to = FxCards.groupedCardAfterKey(event.key, event.modifiers, grouped.currentAlbum, grouped.layout.rows, pageRows)
            if (to >= 0) {
                grouped.currentAlbum = to
                grouped.showCurrent()
                event.accepted = true
                return
            }
            const plain = (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
            const album = grouped.albums[grouped.currentAlbum]
            if (plain && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && album !== undefined) {
                if (!event.isAutoRepeat && typeof grouped.openAlbum === "function") grouped.openAlbum(album)
                event.accepted = true
                return
            }
            event.accepted = false
        }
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
                    FxFocusRing {
                        objectName: "currentCardRing"
                        shown: rows.activeFocus && cell.album !== null && grouped.currentAlbum === albumRow.rowData.start + cell.index
                        radius: 12
                    }
                }
            }
        }
    }
}
