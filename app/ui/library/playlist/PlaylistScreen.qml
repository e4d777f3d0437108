import QtQuick
import QtQuick.Dialogs
import Kestrand

// The page of one playlist: a collapsing hero with the cover (and its "Change cover" pill), the
// kind, the name, the description and the facts, the play controls and the playlist's own
// actions; then the rows under their pinned column headings, reordered by their grips while the
// playlist keeps its own order, and the suggestions below them. A failed read replaces the page.
Item {
    id: screen

    // What the page was opened with.
    property var playlist: ({})
    property var select: []
    // Given by the shell.
    property var navigator: null
    property var shellModel: null
    property LibraryPages pages: shellModel ? shellModel.pages : null

    readonly property TrackListModel tracks: page.trackList
    readonly property bool ready: page.pageState === "ready"

    PlaylistScreenModel {
        id: page
        objectName: "playlistPage"
        pages: screen.pages
        playlist: screen.playlist
        select: screen.select || []
        navigator: screen.navigator
        scrollView: rowList
        rowsTop: rowList.headerItem ? rowList.headerItem.height : 0
        onGone: if (screen.shellModel) screen.shellModel.playlistGone()
    }

    FileDialog {
        id: coverPicker
        fileMode: FileDialog.OpenFile
        nameFilters: ["Images (*.jpg *.jpeg *.png *.webp)"]
        onAccepted: page.changeCover(selectedFile)
    }

    FxError {
        objectName: "playlistFailed"
        anchors.fill: parent
        visible: page.pageState === "failed"
        error: visible ? page.error : null
    }

    TrackListKeys {
        id: listKeys
        anchors.fill: parent
        visible: page.pageState !== "failed"
        list: page.trackList

        ListView {
            id: rowList
            objectName: "playlistRows"
            anchors.fill: parent
            boundsBehavior: Flickable.StopAtBounds
            model: page.trackList
            cacheBuffer: 600
            reuseItems: true
            interactive: !reorder.dragging

            // The page opens at its top and stays there while what is above the rows changes height.
            property bool keepTop: true
            property bool keeping: false
            onOriginYChanged: {
                if (!keepTop) return
                keeping = true
                contentY = originY
                keeping = false
            }
            onContentYChanged: if (!keeping && Math.abs(contentY - originY) > 0.5) keepTop = false

            header: Column {
                id: top
                width: rowList.width
                property alias headerSlot: headerSlot

                Item { width: 1; height: hero.extent }

                Item {
                    objectName: "playlistLoading"
                    visible: page.pageState === "loading"
                    width: parent.width
                    height: visible ? 120 : 0
                    FxLoading { anchors.fill: parent }
                }
                Item {
                    objectName: "playlistEmpty"
                    visible: page.pageState === "empty"
                    width: parent.width
                    height: visible ? 200 : 0
                    FxEmpty {
                        anchors.fill: parent
                        title: page.emptyTitle
                        hint: page.emptyHint
                    }
                }
                Item {
                    visible: screen.ready
                    width: 1
                    height: visible ? 12 : 0
                }
                // The column headings are drawn pinned over the list; this holds their place.
                Item {
                    id: headerSlot
                    visible: screen.ready
                    width: parent.width
                    height: visible ? pinnedHeader.implicitHeight + 4 : 0
                }
            }

            delegate: Item {
                id: rowItem
                required property int index
                required property var model
                width: rowList.width
                height: tile.height
                z: reorder.from === index ? 2 : 0

                TrackTile {
                    id: tile
                    x: 24
                    y: reorder.from === rowItem.index ? reorder.offset : 0
                    width: rowList.width - 48
                    list: page.trackList
                    row: rowItem.index
                    roles: rowItem.model
                    keys: listKeys
                }

                // The grip in the margin left of the row: drag it up or down to move the row.
                MouseArea {
                    id: grip
                    objectName: "rowGrip"
                    visible: page.canReorder
                    x: 2
                    width: 20
                    height: parent.height
                    hoverEnabled: true
                    preventStealing: true
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    property real pressY: 0
                    onPressed: (mouse) => {
                        pressY = mapToItem(rowList.contentItem, mouse.x, mouse.y).y
                        reorder.from = rowItem.index
                        reorder.offset = 0
                        reorder.to = rowItem.index
                    }
                    onPositionChanged: (mouse) => {
                        if (!pressed || reorder.from < 0) return
                        reorder.offset = mapToItem(rowList.contentItem, mouse.x, mouse.y).y - pressY
                        reorder.to = reorder.landing(reorder.from, reorder.offset)
                    }
                    onReleased: reorder.drop()
                    onCanceled: reorder.cancel()
                    FxIcon {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        size: 14
                        icon: "grip"
                        color: Fx.dim
                        opacity: grip.containsMouse || reorder.from === rowItem.index ? 1 : 0.45
                    }
                }
            }

            footer: Column {
                id: bottom
                width: rowList.width

                Item { width: 1; height: screen.ready ? 16 : 0 }
                // Artists like the playlist's that the library lacks.
                PlaylistSuggestions {
                    id: suggestionsBlock
                    width: bottom.width
                    visible: screen.ready && phase !== "hidden"
                    pages: screen.pages
                    Component.onCompleted: page.suggestions = model
                }
                // Room for the hero to fold on a page a little longer than the view.
                Item {
                    readonly property real above: (rowList.headerItem ? rowList.headerItem.height : 0)
                                                   + (page.trackList ? page.trackList.rowsHeight : 0) + 16
                                                   + (suggestionsBlock.visible ? suggestionsBlock.height : 0)
                    width: 1
                    height: FxHero.foldRoom(Math.max(0, hero.extent - hero.barHeight), above, rowList.height)
                }
            }

            // The drop line of a row being dragged by its grip.
            Rectangle {
                objectName: "reorderLine"
                parent: rowList.contentItem
                visible: reorder.dragging && reorder.to !== reorder.from
                x: 24
                width: rowList.width - 48
                height: 2
                radius: 1
                color: Fx.accent
                y: (rowList.headerItem ? rowList.headerItem.height : 0)
                   + (reorder.to > reorder.from ? reorder.to + 1 : reorder.to) * page.rowHeight - 1
            }
        }

        SmoothWheel { flickable: rowList }
    }

    // One row's move by its grip: where it came from, where it would land, how far it went.
    QtObject {
        id: reorder
        property int from: -1
        property int to: -1
        property real offset: 0
        readonly property bool dragging: from >= 0
        function landing(start, moved) {
            const count = page.trackList ? page.trackList.trackCount : 0
            return Math.max(0, Math.min(count - 1, Math.round((start * page.rowHeight + moved) / page.rowHeight)))
        }
        function drop() {
            const a = from, b = to
            cancel()
            if (a >= 0 && b >= 0 && a !== b) page.move(a, b)
        }
        function cancel() {
            from = -1
            to = -1
            offset = 0
        }
    }

    PinnedTrackHeader {
        id: pinnedHeader
        objectName: "playlistTrackHeader"
        readonly property real slotTop: rowList.headerItem
                                        ? rowList.headerItem.y + rowList.headerItem.headerSlot.y - rowList.contentY : 0
        visible: screen.ready
        width: rowList.width
        y: Math.max(hero.height, slotTop)
        overlap: Math.max(0, hero.height - slotTop)
        headerModel: page.header
        onSort: (sort) => page.setSort(sort)
    }

    CollapsingHero {
        id: hero
        objectName: "playlistHero"
        visible: page.pageState !== "failed"
        flickable: rowList
        pinned: true
        art: page.cover
        eyebrow: page.kindLabel
        title: page.title
        onTitleTap: page.canEdit && !page.busy ? (() => page.rename()) : null
        artSize: 232
        artTile: Component {
            CoverButton {
                address: page.cover
                onChange: changeable && page.coverChangeable ? (() => coverPicker.open()) : null
            }
        }
        details: Component { PlaylistDetails {} }
        actions: Component {
            ActionButtons {
                target: page.playTarget
                actionsEnabled: page.actionsEnabled
                menuActions: ["playNext", "addToQueue"]
                size: 42
                RoundAction {
                    objectName: "editRules"
                    visible: page.hasRules
                    icon: "sparkle"
                    tooltip: "Edit rules"
                    onTap: !page.busy && !page.refreshing ? (() => page.editRules()) : null
                }
                RoundAction {
                    objectName: "addTracks"
                    visible: page.canAdd
                    icon: "listPlus"
                    tooltip: "Add tracks"
                    onTap: !page.busy ? (() => SearchPaletteHost.show(screen, {
                        pages: screen.pages, addTo: page.playlist,
                        onAdded: () => { if (page) page.added() }
                    })) : null
                }
                RoundAction {
                    objectName: "renamePlaylist"
                    visible: page.canEdit
                    icon: "pencil"
                    tooltip: "Rename"
                    onTap: !page.busy ? (() => page.rename()) : null
                }
                RoundAction {
                    objectName: "deletePlaylist"
                    visible: page.canEdit
                    icon: "trash"
                    tooltip: "Delete playlist"
                    onTap: !page.busy ? (() => page.deletePlaylist()) : null
                }
            }
        }
        barActions: Component {
            BarActions {
                target: page.playTarget
                actionsEnabled: page.actionsEnabled
            }
        }
    }

    // The hero's cover: the picture, or the playlist glyph without one, and the "Change cover"
    // pill while the cover can be changed (shown while the pointer is over the cover, always
    // without a cover).
    component CoverButton: Item {
        id: coverButton
        property bool changeable: false // given by the hero: true only while fully unfolded
        property string address: ""
        property var onChange: null
        readonly property bool offered: typeof onChange === "function"

        FxArt {
            objectName: "playlistCover"
            anchors.fill: parent
            address: coverButton.address
            radius: 8
            glyph: "listMusic"
            decodeWidth: 600
        }
        HoverHandler { id: coverHover }
        Rectangle {
            objectName: "changeCover"
            visible: coverButton.offered
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            height: 30
            width: pillRow.implicitWidth + 24
            radius: 15
            color: Qt.rgba(0, 0, 0, 0.62)
            opacity: coverHover.hovered || coverButton.address === "" ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
            Row {
                id: pillRow
                anchors.centerIn: parent
                spacing: 6
                FxIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    size: 14
                    icon: "image"
                    color: "white"
                }
                FxText {
                    anchors.verticalCenter: parent.verticalCenter
                    style: Fx.derive(Fx.body, 12.5, "white", 600)
                    text: "Change cover"
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (coverButton.offered) coverButton.onChange()
            }
        }
    }

    // Under the title: the description, then the facts (the counts and length, "Updating to its
    // rules…", and the libraries the rows come from with their counts).
    component PlaylistDetails: Column {
        width: parent ? parent.width : 0
        topPadding: 4
        spacing: 6

        FxText {
            objectName: "playlistDescription"
            visible: page.description !== ""
            width: parent.width
            style: Fx.derive(Fx.body, 13.5, Fx.sub)
            text: page.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Flow {
            objectName: "playlistFacts"
            visible: page.countLine !== ""
            width: parent.width
            spacing: 10
            FxText {
                objectName: "playlistCount"
                height: 20
                verticalAlignment: Text.AlignVCenter
                style: Fx.derive(Fx.body, 13.5, Fx.sub)
                text: page.countLine
            }
            FxText {
                objectName: "playlistUpdating"
                visible: page.refreshing
                height: 20
                verticalAlignment: Text.AlignVCenter
                style: Fx.derive(Fx.body, 13.5, Fx.dim)
                text: "Updating to its rules…"
            }
            FxText {
                visible: page.libraries.length > 0
                height: 20
                verticalAlignment: Text.AlignVCenter
                style: Fx.derive(Fx.body, 13.5, Fx.dim)
                text: "·"
            }
            Repeater {
                model: page.libraries
                delegate: Row {
                    objectName: "playlistLibrary"
                    required property var modelData
                    height: 20
                    spacing: 6
                    opacity: modelData.dimmed ? 0.4 : 1
                    LibraryDot {
                        anchors.verticalCenter: parent.verticalCenter
                        dotColor: modelData.colour
                        on: true
                    }
                    FxText {
                        objectName: "playlistLibraryName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 260)
                        style: Fx.derive(Fx.body, 13, Fx.sub)
                        text: modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Mono {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 11.5
                        tint: Fx.dim
                        text: modelData.count
                    }
                }
            }
        }
    }
}
