import QtQuick
import Kestrand

// The albums section's root page: the header ("Albums", the count, in the grid the cover size and
// the sort chip, the genre and decade chips, the grid / list toggle) over the albums as a grid of
// covers, the grid grouped by artist, or a list with sortable columns; an empty view says why
// there is nothing. Everything shown is worked out by its AllAlbumsPage.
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

    AllAlbumsPage {
        id: page
        pages: screen.pages
        navigator: screen.navigator
    }

    FilteredFuture {
        anchors.fill: parent
        query: page.query
        content: Component {
            Item {
                PageHeader {
                    id: header
                    width: parent.width
                    title: "Albums"
                    subtitle: FxViews.countFigure(page.count)
                    divider: true
                    controls: [
                        Row {
                            objectName: "cardSize"
                            visible: page.grid
                            height: 30
                            spacing: 8
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 9
                                height: 9
                                radius: 2
                                color: "transparent"
                                border.width: 1.5
                                border.color: Fx.dim
                            }
                            FxSlider {
                                objectName: "cardSizeSlider"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 110
                                height: 30
                                from: 120
                                to: 260
                                value: page.cardSize
                                color: Fx.sub
                                changeAction: (v) => page.dragCardSize(v)
                                changeEndAction: (v) => page.keepCardSize(v)
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 14
                                height: 14
                                radius: 3
                                color: "transparent"
                                border.width: 1.5
                                border.color: Fx.dim
                            }
                        },
                        AlbumSortChip {
                            visible: page.grid
                            chip: page.sortChip
                        },
                        FacetChip { chip: page.genreChip },
                        FacetChip { chip: page.decadeChip }
                    ]
                    ViewToggle {
                        objectName: "viewToggle"
                        grid: page.grid
                        choose: (grid) => page.setGrid(grid)
                    }
                }

                Loader {
                    objectName: "albumsBody"
                    anchors.top: header.bottom
                    width: parent.width
                    height: parent.height - header.height
                    sourceComponent: page.emptyTitle !== "" ? empty
                                   : page.grouped ? groupedGrid
                                   : page.grid ? plainGrid : albumList
                }

                Component {
                    id: empty
                    FxEmpty {
                        objectName: "albumsEmpty"
                        title: page.emptyTitle
                        hint: page.emptyHint
                    }
                }
                Component {
                    id: plainGrid
                    AlbumGrid {
                        objectName: "albumGrid"
                        albums: page.albums
                        cardWidth: page.cardSize
                        showArtist: true
                        openAlbum: (album) => page.openAlbum(album)
                        playAlbum: (album) => page.menus.playAlbum(album)
                        albumMenu: (album, point) => FxMenuHost.show(screen, screen.windowPoint(point), page.menus.albumMenu(album))
                        openArtist: (ref) => page.openCredit(ref)
                        offOf: (album) => { page.menus.offVersion; return page.menus.albumOff(album) }
                        addressOf: (album) => page.menus.albumPicture(album)
                    }
                }
                Component {
                    id: groupedGrid
                    ArtistAlbumGrid {
                        objectName: "groupedGrid"
                        albums: page.groupedAlbums
                        cardWidth: page.cardSize
                        openAlbum: (album) => page.openAlbum(album)
                        playAlbum: (album) => page.menus.playAlbum(album)
                        albumMenu: (album, point) => FxMenuHost.show(screen, screen.windowPoint(point), page.menus.albumMenu(album))
                        openArtist: (ref) => page.openCredit(ref)
                        offOf: (album) => { page.menus.offVersion; return page.menus.albumOff(album) }
                        addressOf: (album) => page.menus.albumPicture(album)
                    }
                }
                Component {
                    id: albumList
                    AlbumList {
                        objectName: "albumList"
                        albums: page.albums
                        showLibrary: page.showLibrary
                        sortColumn: page.sortColumn
                        sortAscending: page.sortAscending
                        sortBy: (column) => page.sortBy(column)
                        openAlbum: (album) => page.openAlbum(album)
                        albumMenu: (album) => page.menus.albumMenu(album)
                        dragOf: (row) => page.albumDrop(row)
                    }
                }
            }
        }
    }
}
