import QtQuick
import Kestrand

// The page of one genre: its name, the number of its albums and its play controls, over its
// albums as cards that name their album artists. Worked out by its GenrePage.
Item {
    id: screen

    property var navigator: null
    property var shellModel: null
    property var pages: shellModel ? shellModel.pages : null
    property var genre: ({})
    property var names: []
    property alias page: page

    function windowPoint(global) {
        const window = screen.Window.window
        return window ? Qt.point(global.x - window.x, global.y - window.y) : global
    }

    GenrePage {
        id: page
        genre: screen.genre
        names: screen.names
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
                    title: page.title
                    subtitle: FxViews.countFigure(page.count)
                    below: Component {
                        ActionButtons {
                            objectName: "genreActions"
                            target: page.target
                            actionsEnabled: page.count > 0
                            showShuffle: true
                            showAddToPlaylist: true
                            size: 36
                            menuActions: ["playNext", "addToQueue"]
                        }
                    }
                }
                Loader {
                    anchors.top: header.bottom
                    width: parent.width
                    height: parent.height - header.height
                    sourceComponent: page.count === 0 ? empty : grid
                }
                Component {
                    id: empty
                    FxEmpty {
                        objectName: "genreEmpty"
                        title: "No albums in this genre"
                    }
                }
                Component {
                    id: grid
                    AlbumGrid {
                        objectName: "genreAlbums"
                        albums: page.albums
                        cardWidth: 168
                        showArtist: true
                        openAlbum: (album) => page.openAlbum(album)
                        playAlbum: (album) => page.menus.playAlbum(album)
                        openArtist: (ref) => page.openCredit(ref)
                        albumMenu: (album, point) => FxMenuHost.show(screen, screen.windowPoint(point), page.menus.albumMenu(album))
                        offOf: (album) => { page.menus.offVersion; return page.menus.albumOff(album) }
                        addressOf: (album) => page.menus.albumPicture(album)
                    }
                }
            }
        }
    }
}
