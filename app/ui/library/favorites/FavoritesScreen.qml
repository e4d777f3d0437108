import QtQuick
import Kestrand

// The starred section's root page: the header ("Starred", "Play all", "Shuffle", the grid / list
// toggle, the Tracks / Albums / Artists switch under the title) over the chosen tab's body: the
// starred tracks as sortable rows or track cards, the starred albums as covers or the album list,
// the starred artists as round cards or rows. Until the first tab is chosen the body shows the
// loading indicator. Everything shown is worked out by its FavoritesPage.
Item {
    id: screen

    property var navigator: null
    property var shellModel: null
    property var pages: shellModel ? shellModel.pages : null
    property alias page: page

    function windowPoint(global) {
        const window = screen.Window.window
        return window ? Qt.point(global.x - window.x, global.y - window.y) : global
    }

    FavoritesPage {
        id: page
        pages: screen.pages
        navigator: screen.navigator
    }

    PageHeader {
        id: header
        width: parent.width
        title: "Starred"
        divider: page.divider
        FxPill {
            objectName: "starredPlayAll"
            primary: true
            compact: true
            icon: "play"
            label: "Play all"
            action: () => page.playAll()
        }
        FxPill {
            objectName: "starredShuffle"
            compact: true
            icon: "shuffle"
            label: "Shuffle"
            action: () => page.shuffleAll()
        }
        ViewToggle {
            objectName: "viewToggle"
            grid: page.grid
            choose: (grid) => page.setGrid(grid)
        }
        below: Component {
            Item {
                height: 30
                Rectangle {
                    id: segments
                    objectName: "starredTabs"
                    width: segmentRow.width + 4
                    height: 30
                    radius: 8
                    color: Fx.raised
                    Row {
                        id: segmentRow
                        x: 2
                        y: 2
                        Repeater {
                            model: page.tabs
                            Item {
                                id: segment
                                required property var modelData
                                readonly property bool chosen: page.tab === modelData.name
                                objectName: "starredTab_" + modelData.name
                                width: Math.max(84, label.implicitWidth + 28)
                                height: 26
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.label
                                Accessible.checked: chosen
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 6
                                    visible: segment.chosen
                                    color: Fx.raisedHigh
                                }
                                FxText {
                                    id: label
                                    anchors.centerIn: parent
                                    style: Fx.derive(Fx.label, 12, segment.chosen ? Fx.text : Fx.dim, segment.chosen ? 700 : 500)
                                    text: segment.modelData.label
                                }
                                Tap { anchors.fill: parent; action: () => page.chooseTab(segment.modelData.name) }
                            }
                        }
                    }
                }
            }
        }
    }

    Loader {
        id: body
        objectName: "starredBody"
        y: header.height
        width: parent.width
        height: parent.height - header.height
        sourceComponent: page.tab === "tracks" ? tracksTab
                       : page.tab === "albums" ? albumsTab
                       : page.tab === "artists" ? artistsTab
                       : choosing
    }

    Component {
        id: choosing
        FxLoading { objectName: "starredChoosing" }
    }

    Component {
        id: tracksTab
        FilteredFuture {
            id: tracksFuture
            readonly property var tab: page.tracks
            query: tab ? tab.query : null
            content: Component {
                Item {
                    Loader {
                        anchors.fill: parent
                        sourceComponent: !tracksFuture.tab || tracksFuture.tab.count === 0 ? noTracks
                                       : page.grid ? trackCards : trackRows
                    }
                    Component {
                        id: noTracks
                        FxEmpty {
                            objectName: "starredTracksEmpty"
                            title: "No starred tracks yet"
                            hint: "Rate a track with the stars, or press L while it plays to give it five."
                        }
                    }
                    Component {
                        id: trackCards
                        Item {
                            TrackGrid {
                                id: cards
                                objectName: "starredTrackGrid"
                                anchors.fill: parent
                                list: tracksFuture.tab.list
                            }
                            ScrollShadow { target: cards.view }
                        }
                    }
                    Component {
                        id: trackRows
                        Item {
                            TrackListHeader {
                                id: headings
                                objectName: "starredTrackHeadings"
                                y: 4
                                width: parent.width
                                headerModel: tracksFuture.tab.header
                                onSort: (sort) => tracksFuture.tab.sortBy(sort)
                            }
                            TrackListKeys {
                                id: listKeys
                                y: headings.y + headings.height
                                width: parent.width
                                height: parent.height - y
                                list: tracksFuture.tab.list
                                ListView {
                                    id: rowList
                                    objectName: "starredTrackRows"
                                    anchors.fill: parent
                                    clip: true
                                    topMargin: 4
                                    bottomMargin: 24
                                    model: tracksFuture.tab.list
                                    spacing: 2
                                    boundsBehavior: Flickable.StopAtBounds
                                    reuseItems: true
                                    delegate: TrackTile {
                                        x: 24
                                        width: ListView.view.width - 48
                                        list: tracksFuture.tab.list
                                        row: index
                                        roles: model
                                        keys: listKeys
                                    }
                                    SmoothWheel { flickable: rowList }
                                }
                                ScrollShadow { target: rowList }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: albumsTab
        FilteredFuture {
            id: albumsFuture
            readonly property var tab: page.albums
            query: tab ? tab.query : null
            content: Component {
                Item {
                    Loader {
                        anchors.fill: parent
                        sourceComponent: !albumsFuture.tab || albumsFuture.tab.count === 0 ? noAlbums
                                       : page.grid ? albumCards : albumRows
                    }
                    Component {
                        id: noAlbums
                        FxEmpty {
                            objectName: "starredAlbumsEmpty"
                            title: "No starred albums yet"
                            hint: "Rate an album on its page and it shows up here."
                        }
                    }
                    Component {
                        id: albumCards
                        Item {
                            AlbumGrid {
                                id: grid
                                objectName: "starredAlbumGrid"
                                anchors.fill: parent
                                albums: albumsFuture.tab.albums
                                cardWidth: 168
                                showArtist: true
                                openAlbum: (album) => page.openAlbum(album)
                                playAlbum: (album) => page.menus.playAlbum(album)
                                albumMenu: (album, point) => FxMenuHost.show(screen, screen.windowPoint(point), page.menus.albumMenu(album))
                                openArtist: (ref) => albumsFuture.tab.openCredit(ref)
                                offOf: (album) => { page.menus.offVersion; return page.menus.albumOff(album) }
                                addressOf: (album) => page.menus.albumPicture(album)
                            }
                            ScrollShadow { target: grid.view }
                        }
                    }
                    Component {
                        id: albumRows
                        Item {
                            AlbumList {
                                id: list
                                objectName: "starredAlbumList"
                                anchors.fill: parent
                                albums: albumsFuture.tab.albums
                                showLibrary: page.showLibrary
                                openAlbum: (album) => page.openAlbum(album)
                                albumMenu: (album) => page.menus.albumMenu(album)
                                dragOf: (row) => albumsFuture.tab.albumDrop(row)
                            }
                            ScrollShadow { target: list.view }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: artistsTab
        FilteredFuture {
            id: artistsFuture
            readonly property var tab: page.artists
            query: tab ? tab.query : null
            content: Component {
                Item {
                    Loader {
                        anchors.fill: parent
                        sourceComponent: !artistsFuture.tab || artistsFuture.tab.count === 0 ? noArtists
                                       : page.grid ? artistCards : artistRows
                    }
                    Component {
                        id: noArtists
                        FxEmpty {
                            objectName: "starredArtistsEmpty"
                            title: "No starred artists yet"
                            hint: "Rate an artist on their page and they show up here."
                        }
                    }
                    Component {
                        id: artistCards
                        Item {
                            CardGrid {
                                id: cards
                                objectName: "starredArtistGrid"
                                anchors.fill: parent
                                cardWidth: 168
                                model: artistsFuture.tab.artists
                                delegate: Component {
                                    AlbumCard {
                                        id: card
                                        required property var modelData
                                        required property string cardPicture
                                        required property bool artistOff
                                        required property string libraryName
                                        objectName: "starredArtistCard"
                                        width: cards.cells.cellWidth
                                        height: cards.cells.cellHeight
                                        round: true
                                        glyph: "person"
                                        address: cardPicture
                                        title: modelData.name || ""
                                        subtitle: page.showLibrary ? libraryName : ""
                                        off: card.artistOff
                                        open: () => page.openArtist(card.modelData)
                                        menu: (point) => FxMenuHost.show(screen, screen.windowPoint(point), page.artistMenu(card.modelData))
                                    }
                                }
                            }
                            ScrollShadow { target: cards.view }
                        }
                    }
                    Component {
                        id: artistRows
                        Item {
                            ListView {
                                id: rows
                                objectName: "starredArtistRows"
                                x: 24
                                width: Math.max(0, parent.width - 48)
                                height: parent.height
                                topMargin: 8
                                bottomMargin: 24
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                cacheBuffer: 400
                                model: artistsFuture.tab.artists
                                delegate: Item {
                                    id: slot
                                    required property var modelData
                                    required property string rowPicture
                                    required property bool artistOff
                                    required property string libraryName
                                    required property color libraryColour
                                    width: rows.width
                                    height: 48
                                    ArtistTile {
                                        objectName: "starredArtistTile"
                                        width: parent.width
                                        height: 48
                                        artist: slot.modelData
                                        picture: slot.rowPicture
                                        off: slot.artistOff
                                        showLibrary: page.showLibrary
                                        libraryName: slot.libraryName
                                        libraryColour: slot.libraryColour
                                        composer: false
                                        view: page.view
                                        open: (artist) => page.openArtist(artist)
                                        menu: (artist) => page.artistMenu(artist)
                                    }
                                }
                            }
                            SmoothWheel { flickable: rows }
                            ScrollShadow { target: rows }
                        }
                    }
                }
            }
        }
    }
}
