import QtQuick
import Kestrand

// The albums as a list under a heading row of sortable columns: cover, title, artist, year, date
// added, library (with two libraries or more) and a "More" button. With `sortBy` the page owns the
// order (the list shows `albums` as given and marks `sortColumn`); without it the list orders the
// albums itself. A click on a row opens the album, a secondary click or a long press opens its menu
// at the pointer, and a row drags the album onto a playlist.
Item {
    id: list

    property AlbumRowsModel albums: null
    property bool showLibrary: false
    property string sortColumn: ""
    property bool sortAscending: true
    property var sortBy: null       // (column name)
    property var openAlbum: null    // (album record)
    property var albumMenu: null    // (album record) → entries
    property var dragOf: null       // (row) → PlaylistDrop
    readonly property alias view: rows

    readonly property bool pageOrders: typeof sortBy === "function"
    readonly property string markedColumn: pageOrders ? sortColumn : (albums ? albums.ownSortColumn : "")
    readonly property bool markedAscending: pageOrders ? sortAscending : (albums ? albums.ownSortAscending : true)

    // The cells from the left, in the heading and in every row, for a row of that width (its cells
    // 8 px in from its ends).
    function cellsFor(width) {
        const fixed = 40 + 12 + 12 + 12 + 56 + 96 + (list.showLibrary ? 90 : 0) + 36
        const flex = Math.max(0, width - 16 - fixed)
        const title = flex * 3 / 5
        const artist = flex * 2 / 5
        let x = 8
        const at = {}
        at.art = { x: x, width: 40 }; x += 40 + 12
        at.title = { x: x, width: title }; x += title + 12
        at.artist = { x: x, width: artist }; x += artist + 12
        at.year = { x: x, width: 56 }; x += 56
        at.added = { x: x, width: 96 }; x += 96
        if (list.showLibrary) { at.library = { x: x, width: 90 }; x += 90 }
        at.menu = { x: x, width: 36 }
        return at
    }
    readonly property var cells: cellsFor(Math.max(0, width - 48))
    readonly property var headings: {
        const names = [{ column: "title", label: "Title" }, { column: "artist", label: "Artist" },
                       { column: "year", label: "Year" }, { column: "added", label: "Added" }]
        if (list.showLibrary) names.push({ column: "library", label: "Library" })
        return names
    }
    function sortOn(column) {
        if (list.pageOrders) list.sortBy(column)
        else if (list.albums) list.albums.sortOwn(column)
    }

    Item {
        id: heading
        objectName: "albumListHeading"
        x: 24
        width: parent.width - 48
        height: 32
        Repeater {
            model: list.headings
            Item {
                id: head
                required property var modelData
                readonly property var cell: list.cells[modelData.column]
                readonly property bool marked: list.markedColumn === modelData.column
                objectName: "albumHeading_" + modelData.column
                x: cell.x
                width: cell.width
                height: heading.height
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    FxText {
                        style: Fx.derive(Fx.label, 0, head.marked ? Fx.accent : undefined)
                        font.letterSpacing: 0.66
                        text: head.modelData.label.toUpperCase()
                    }
                    FxIcon {
                        visible: head.marked
                        anchors.verticalCenter: parent.verticalCenter
                        width: 11
                        height: 11
                        size: 11
                        icon: list.markedAscending ? "chevronUp" : "chevronDown"
                        color: Fx.accent
                    }
                }
                Tap {
                    action: () => list.sortOn(head.modelData.column)
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Fx.divider
        }
    }

    ListView {
        id: rows
        objectName: "albumListRows"
        anchors.top: heading.bottom
        width: parent.width
        height: parent.height - heading.height
        topMargin: 8
        bottomMargin: 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 400
        model: list.albums
        delegate: PlaylistDraggable {
            id: row
            required property int index
            required property var modelData
            required property string title
            required property string yearText
            required property string addedText
            required property string libraryName
            required property color libraryColour
            required property string listPicture
            objectName: "albumListRow"
            x: 24
            width: rows.width - 48
            height: 52
            payload: typeof list.dragOf === "function" ? list.dragOf(index) : null

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: rowHover.hovered ? Fx.raised : "transparent"
            }
            HoverHandler {
                id: rowHover
                cursorShape: Qt.PointingHandCursor
            }
            // Tap handlers leave the press to the drag onto a playlist.
            TapHandler {
                acceptedButtons: Qt.LeftButton
                onTapped: if (typeof list.openAlbum === "function") list.openAlbum(row.modelData)
                onLongPressed: row.openMenuAt(point.position.x, point.position.y)
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onPressedChanged: if (pressed) row.openMenuAt(point.position.x, point.position.y)
            }
            function openMenuAt(x, y) {
                if (typeof list.albumMenu !== "function") return
                const point = row.mapToItem(null, x, y)
                FxMenuHost.show(row, point, list.albumMenu(row.modelData))
            }

            FxArt {
                x: list.cells.art.x
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                radius: 4
                glyph: "disc"
                address: row.listPicture
                decodeWidth: 80
            }
            FxText {
                objectName: "albumListTitle"
                x: list.cells.title.x
                width: list.cells.title.width
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.derive(Fx.row, 13.5, undefined, 500)
                text: row.title
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AlbumArtistCredits {
                x: list.cells.artist.x
                width: list.cells.artist.width
                anchors.verticalCenter: parent.verticalCenter
                album: row.modelData
                style: Fx.derive(Fx.row, 13, Fx.sub)
            }
            Mono {
                objectName: "albumListYear"
                x: list.cells.year.x
                anchors.verticalCenter: parent.verticalCenter
                text: row.yearText
                size: 11
                weight: 500
                tint: Fx.dim
            }
            Mono {
                objectName: "albumListAdded"
                x: list.cells.added.x
                anchors.verticalCenter: parent.verticalCenter
                text: row.addedText
                size: 11
                weight: 500
                tint: Fx.dim
            }
            Row {
                visible: list.showLibrary
                x: list.showLibrary ? list.cells.library.x : 0
                width: list.showLibrary ? list.cells.library.width : 0
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                LibraryDot {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 6
                    on: true
                    dotColor: row.libraryColour
                }
                FxText {
                    width: Math.max(0, parent.width - 12)
                    anchors.verticalCenter: parent.verticalCenter
                    style: Fx.derive(Fx.row, 12, Fx.sub)
                    text: row.libraryName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            FxMenuButton {
                x: list.cells.menu.x + 2
                anchors.verticalCenter: parent.verticalCenter
                boxSize: 32
                entries: typeof list.albumMenu === "function" ? () => list.albumMenu(row.modelData) : null
            }
        }
    }

    SmoothWheel {
        flickable: rows
    }
}
