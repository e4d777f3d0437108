import QtQuick
import Qt.labs.qmlmodels
import Kestrand

// The page of one album: a collapsing hero with the cover, the details and the play controls,
// the offer to merge albums of the same title, the track list under its pinned column headings
// (grouped by disc and work), the released line and more albums by the artist. One scroll view;
// once a row was clicked the list's keys apply.
Item {
    id: screen

    // What the page was opened with.
    property var album: ({})
    property string select: ""
    // Given by the shell.
    property var navigator: null
    property var shellModel: null
    // What the library pages share (the shell's, unless given).
    property LibraryPages pages: shellModel ? shellModel.pages : null

    readonly property LibraryView view: pages ? pages.view : null
    readonly property TrackListModel tracks: albumModel.trackList
    readonly property AlbumScreenModel screenModel: albumModel
    readonly property bool ready: albumModel.tracksState === "ready"

    AlbumScreenModel {
        id: albumModel
        objectName: "albumPage"
        pages: screen.pages
        album: screen.album
        select: screen.select
        navigator: screen.navigator
        // The rows are the list's delegates: they start at the top of its content.
        scrollView: albumList
    }

    TrackListKeys {
        id: listKeys
        anchors.fill: parent
        list: albumModel.trackList

        ListView {
            id: albumList
            objectName: "albumList"
            anchors.fill: parent
            boundsBehavior: Flickable.StopAtBounds
            model: albumModel.trackList
            cacheBuffer: 600
            reuseItems: true

            // The page opens at its top and stays there while what is above the rows changes
            // height (the tracks arrive, the offer to merge shows), until it is scrolled.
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
                width: albumList.width
                property alias headerSlot: headerSlot

                Item { width: 1; height: hero.extent }

                Loader {
                    objectName: "sameTitledSlot"
                    width: parent.width
                    active: albumModel.sameTitledLine !== ""
                    visible: active
                    sourceComponent: Flow {
                        objectName: "sameTitled"
                        x: 32
                        width: top.width - 64
                        spacing: 12
                        bottomPadding: 4
                        FxText {
                            objectName: "sameTitledLine"
                            width: Math.min(implicitWidth, parent.width)
                            style: Fx.derive(Fx.body, 13, Fx.sub)
                            text: albumModel.sameTitledLine
                            wrapMode: Text.Wrap
                            anchors.verticalCenter: undefined
                        }
                        FxPill {
                            objectName: "mergeAlbums"
                            compact: true
                            height: 28
                            label: albumModel.merging ? "Merging…" : "Merge into one"
                            action: albumModel.merging ? null : () => albumModel.merge()
                        }
                    }
                }

                Item {
                    objectName: "tracksLoading"
                    visible: albumModel.tracksState === "loading"
                    width: parent.width
                    height: visible ? 120 : 0
                    FxLoading { anchors.fill: parent }
                }
                Item {
                    objectName: "tracksFailed"
                    visible: albumModel.tracksState === "failed"
                    width: parent.width
                    height: visible ? failure.implicitHeight + 48 : 0
                    FxError {
                        id: failure
                        anchors.fill: parent
                        error: albumModel.tracksState === "failed" ? albumModel.tracksError : null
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

            delegate: DelegateChooser {
                role: "kind"
                DelegateChoice {
                    roleValue: "track"
                    TrackTile {
                        x: 24
                        width: albumList.width - 48
                        list: albumModel.trackList
                        row: index
                        roles: model
                        keys: listKeys
                    }
                }
                DelegateChoice {
                    roleValue: "disc"
                    DiscHeading {
                        x: 24
                        width: albumList.width - 48
                        list: albumModel.trackList
                        row: index
                        text: model.heading
                        total: model.total
                    }
                }
                DelegateChoice {
                    roleValue: "work"
                    WorkHeading {
                        x: 24
                        width: albumList.width - 48
                        list: albumModel.trackList
                        row: index
                        text: model.heading
                        total: model.total
                    }
                }
            }

            footer: Column {
                id: bottom
                width: albumList.width

                Item {
                    id: releasedSlot
                    visible: screen.ready
                    width: parent.width
                    height: visible ? released.implicitHeight + 44 : 0
                    FxText {
                        id: released
                        objectName: "releasedLine"
                        x: 32
                        y: 20
                        width: parent.width - 64
                        style: Fx.derive(Fx.small, 12, Fx.dim)
                        text: albumModel.released
                    }
                }
                MoreByArtist {
                    id: moreBySlot
                    objectName: "moreBySlot"
                    width: bottom.width
                    visible: screen.ready && albumModel.moreAlbums.length > 0
                    page: albumModel
                    albums: visible ? albumModel.moreAlbums : []
                }
                // Room for the hero to fold on a page a little longer than the view.
                Item {
                    readonly property real above: (albumList.headerItem ? albumList.headerItem.height : 0)
                                                   + (albumModel.trackList ? albumModel.trackList.rowsHeight : 0)
                                                   + releasedSlot.height + (moreBySlot.visible ? moreBySlot.height : 0)
                    width: 1
                    height: FxHero.foldRoom(Math.max(0, hero.extent - hero.barHeight), above, albumList.height)
                }
            }
        }

        SmoothWheel { flickable: albumList }
    }

    // The column headings: in their place under the hero, pinned under its bar once the list
    // scrolls past them.
    PinnedTrackHeader {
        id: pinnedHeader
        objectName: "albumTrackHeader"
        readonly property real slotTop: albumList.headerItem
                                        ? albumList.headerItem.y + albumList.headerItem.headerSlot.y - albumList.contentY : 0
        visible: screen.ready
        width: albumList.width
        y: Math.max(hero.height, slotTop)
        overlap: Math.max(0, hero.height - slotTop)
        headerModel: albumModel.header
        onSort: (sort) => albumModel.setSort(sort)
    }

    CollapsingHero {
        id: hero
        objectName: "albumHero"
        flickable: albumList
        pinned: true
        art: albumModel.cover
        eyebrow: albumModel.kindLabel
        title: albumModel.title
        artSize: 232
        artTile: Component {
            Item {
                property bool changeable: false
                FxArt {
                    objectName: "albumCover"
                    anchors.fill: parent
                    address: albumModel.cover
                    radius: 8
                    glyph: "disc"
                    decodeWidth: 600
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: albumModel.edit()
                }
            }
        }
        details: Component { AlbumDetails { page: albumModel; view: screen.view } }
        actions: Component {
            ActionButtons {
                target: albumModel.playTarget
                onPlay: albumModel.book ? (() => albumModel.playAsBook()) : null
                showShuffle: !albumModel.book
                actionsEnabled: albumModel.actionsEnabled
                menuActions: albumModel.menuActions
                size: 42
                RoundAction {
                    objectName: "shelfButton"
                    visible: albumModel.book
                    icon: "audiobook"
                    tooltip: albumModel.shelved ? "Remove from bookshelf" : "Add to bookshelf"
                    onTap: albumModel.actionsEnabled ? (() => albumModel.toggleShelf()) : null
                }
            }
        }
        barActions: Component {
            BarActions {
                target: albumModel.playTarget
                onPlay: albumModel.book ? (() => albumModel.playAsBook()) : null
                actionsEnabled: albumModel.actionsEnabled
            }
        }
        library: albumModel.libraryTag !== "" ? libraryTag : null
        Component {
            id: libraryTag
            LibraryTag { name: albumModel.libraryTag }
        }
    }
}
