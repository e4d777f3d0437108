import QtQuick
import Kestrand

// The books section's root page: the header ("Books", the number of books, the sort chip) over
// the books in progress and the audiobook albums, in one grid or in groups by series or narrator;
// an empty state says where books come from. Everything shown is worked out by its BooksPage.
Item {
    id: screen
    objectName: "booksScreen"

    property var navigator: null
    property var shellModel: null
    property var pages: shellModel ? shellModel.pages : null
    property alias page: page

    function windowPoint(global) {
        const window = screen.Window.window
        return window ? Qt.point(global.x - window.x, global.y - window.y) : global
    }
    function albumMenuAt(album, point) {
        if (page.menus) FxMenuHost.show(screen, screen.windowPoint(point), page.menus.albumMenu(album))
    }

    BooksPage {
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
                    title: "Books"
                    subtitle: FxViews.countFigure(page.count)
                    divider: true
                    controls: [
                        FxChip {
                            id: orderChip
                            objectName: "bookOrder"
                            selected: true
                            label: page.orderLabel
                            leading: sortWord
                            action: () => FxMenuHost.showBelow(orderChip, page.orderMenu(), { minWidth: 200 })
                        }
                    ]
                }
                Component {
                    id: sortWord
                    FxText {
                        style: Fx.derive(Fx.cardSub, 12.5, Fx.dim)
                        text: "Sort"
                    }
                }

                Loader {
                    objectName: "booksBody"
                    anchors.top: header.bottom
                    width: parent.width
                    height: parent.height - header.height
                    sourceComponent: page.emptyTitle !== "" ? empty : body
                }

                Component {
                    id: empty
                    FxEmpty {
                        objectName: "booksEmpty"
                        title: page.emptyTitle
                        hint: page.emptyHint
                    }
                }

                Component {
                    id: body
                    Item {
                        Flickable {
                            id: scroll
                            objectName: "booksScroll"
                            anchors.fill: parent
                            contentWidth: width
                            // Always a little taller than the view, so that it scrolls even when short.
                            contentHeight: Math.max(column.height + 40, height + 1)
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds

                            Column {
                                id: column
                                y: 8
                                width: scroll.width

                                SectionLabel {
                                    objectName: "continueHeading"
                                    visible: page.going.count > 0
                                    width: parent.width - 16
                                    x: 16
                                    text: "Continue listening"
                                }
                                ContinueRow {
                                    visible: page.going.count > 0
                                    height: visible ? 218 : 0
                                    width: parent.width
                                    books: page.going
                                    scroller: scroll
                                    menuAt: (entries, point) => FxMenuHost.show(screen, screen.windowPoint(point), entries)
                                }
                                Item {
                                    visible: page.going.count > 0 && page.gridHeading !== ""
                                    width: 1
                                    height: visible ? 12 : 0
                                }
                                SectionLabel {
                                    objectName: "allBooksHeading"
                                    visible: page.gridHeading !== ""
                                    width: parent.width - 16
                                    x: 16
                                    text: page.gridHeading
                                }
                                CardGrid {
                                    id: bookGrid
                                    objectName: "bookGrid"
                                    visible: page.gridCards.length > 0
                                    width: parent.width
                                    height: visible ? implicitHeight : 0
                                    section: true
                                    scroller: scroll
                                    padTop: 12
                                    cardWidth: 168
                                    model: page.gridCards
                                    delegate: Component {
                                        AlbumCardFor {
                                            id: bookCard
                                            objectName: "bookCard"
                                            width: bookGrid.cells.cellWidth
                                            height: bookGrid.cells.cellHeight
                                            album: modelData.album
                                            showArtist: true
                                            glyph: "audiobook"
                                            openAlbum: (album) => page.openAlbum(album)
                                            playAlbum: (album) => { if (page.menus) page.menus.playAlbum(album) }
                                            albumMenu: (album, point) => screen.albumMenuAt(album, point)
                                            off: page.menus ? (page.menus.offVersion, page.menus.albumOff(modelData.album)) : false
                                            address: page.menus ? page.menus.albumPicture(modelData.album) : ""
                                            BookProgress {
                                                side: bookCard.side
                                                progress: modelData.progress
                                            }
                                        }
                                    }
                                }
                                Repeater {
                                    model: page.groups
                                    Column {
                                        objectName: "bookGroup"
                                        width: column.width
                                        SectionLabel {
                                            objectName: "bookGroupHeading"
                                            width: parent.width - 16
                                            x: 16
                                            text: modelData.heading
                                        }
                                        AlbumGrid {
                                            width: parent.width
                                            height: implicitHeight
                                            section: true
                                            scroller: scroll
                                            padTop: 12
                                            padBottom: 24
                                            cardWidth: 168
                                            glyph: "audiobook"
                                            albums: modelData.albums
                                            showArtist: true
                                            openAlbum: (album) => page.openAlbum(album)
                                            playAlbum: (album) => { if (page.menus) page.menus.playAlbum(album) }
                                            albumMenu: (album, point) => screen.albumMenuAt(album, point)
                                            offOf: (album) => page.menus ? (page.menus.offVersion, page.menus.albumOff(album)) : false
                                            addressOf: (album) => page.menus ? page.menus.albumPicture(album) : ""
                                        }
                                    }
                                }
                            }
                        }
                        SmoothWheel { flickable: scroll }
                        ScrollShadow { target: scroll }
                    }
                }
            }
        }
    }
}
