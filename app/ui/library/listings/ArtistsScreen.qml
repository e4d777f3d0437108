import QtQuick
import Kestrand

// The root page of the artists and of the composers section: the header ("Artists" or
// "Composers", the count, on the artists page the genre and decade chips, the grid / list toggle)
// over the round cards with the letter rail, or the rows. Worked out by its ArtistsPage.
Item {
    id: screen

    property var navigator: null
    property var shellModel: null
    property var pages: shellModel ? shellModel.pages : null
    property bool composers: false
    property alias page: page

    function windowPoint(global) {
        const window = screen.Window.window
        return window ? Qt.point(global.x - window.x, global.y - window.y) : global
    }

    ArtistsPage {
        id: page
        composers: screen.composers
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
                    title: page.composers ? "Composers" : "Artists"
                    subtitle: FxViews.countFigure(page.count)
                    divider: true
                    controls: [
                        FacetChip { chip: page.genreChip; visible: !page.composers },
                        FacetChip { chip: page.decadeChip; visible: !page.composers }
                    ]
                    ViewToggle {
                        objectName: "viewToggle"
                        grid: page.grid
                        choose: (grid) => page.setGrid(grid)
                    }
                }

                Loader {
                    objectName: "artistsBody"
                    anchors.top: header.bottom
                    width: parent.width
                    height: parent.height - header.height
                    sourceComponent: page.waiting === "loading" ? waitingView
                                   : page.waiting === "failed" ? failedView
                                   : page.count === 0 ? empty
                                   : page.grid ? grid : rows
                }
                Component {
                    id: waitingView
                    FxLoading { objectName: "artistsWaiting" }
                }
                Component {
                    id: failedView
                    FxError { objectName: "artistsFailed"; error: page.waitError }
                }
                Component {
                    id: empty
                    FxEmpty {
                        objectName: "artistsEmpty"
                        title: page.composers ? "No composers match" : "No artists match"
                    }
                }
                Component {
                    id: grid
                    Item {
                        function jump(position) {
                            const view = cards.view
                            const top = page.gridOffsetOf(position, width) - cards.padTop
                            const end = view.originY + view.contentHeight + view.bottomMargin - view.height
                            glide.to = Math.max(-view.topMargin, Math.min(top, end))
                            glide.restart()
                        }
                        CardGrid {
                            id: cards
                            objectName: "artistGrid"
                            width: parent.width - rail.width
                            height: parent.height
                            cardWidth: 168
                            model: page.artists
                            delegate: Component {
                                AlbumCard {
                                    id: card
                                    required property var modelData
                                    required property string cardPicture
                                    required property bool artistOff
                                    required property string libraryName
                                    objectName: "artistCard"
                                    width: cards.cells.cellWidth
                                    height: cards.cells.cellHeight
                                    round: true
                                    glyph: page.composers ? "composer" : "person"
                                    address: cardPicture
                                    title: modelData.name || ""
                                    subtitle: page.showLibraryLine ? libraryName : ""
                                    off: card.artistOff
                                    open: () => page.openArtist(card.modelData)
                                    menu: (point) => FxMenuHost.show(screen, screen.windowPoint(point), page.artistMenu(card.modelData))
                                }
                            }
                        }
                        NumberAnimation {
                            id: glide
                            target: cards.view
                            property: "contentY"
                            duration: 220
                            easing.type: Easing.OutCubic
                        }
                        AlphaRail {
                            id: rail
                            objectName: "artistRail"
                            anchors.right: parent.right
                            height: parent.height
                            index: page.railIndex
                            jump: (position) => parent.jump(position)
                        }
                    }
                }
                Component {
                    id: rows
                    ArtistList {
                        objectName: "artistList"
                        page: page
                    }
                }
            }
        }
    }
}
