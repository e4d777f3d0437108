import QtQuick
import Kestrand

// The full grid of the albums added or played last in the selected libraries, with Play,
// Shuffle and "Add to playlist" for the first 60 of them.
Item {
    id: screen
    objectName: "recentAlbumsScreen"

    property var navigator: null
    property var shellModel: null
    property var pages: shellModel ? shellModel.pages : null
    property string kind: "added"

    readonly property alias model: page
    readonly property var menus: pages ? pages.menus : null

    RecentAlbumsPage {
        id: page
        pages: screen.pages
        kind: screen.kind
    }

    function windowPoint(global) {
        const window = screen.Window.window
        return window ? Qt.point(global.x - window.x, global.y - window.y) : global
    }

    PageHeader {
        id: header
        width: parent.width
        title: page.title
        subtitle: page.subtitle
        divider: true
        ActionButtons {
            objectName: "recentActions"
            target: page.target
            actionsEnabled: page.target !== null && page.albums.length > 0
            showShuffle: true
            showAddToPlaylist: true
            size: 36
            menuActions: ["playNext", "addToQueue"]
        }
    }

    Item {
        y: header.height
        width: parent.width
        height: parent.height - header.height

        FxLoading {
            anchors.fill: parent
            visible: page.state === "loading"
        }
        FxError {
            objectName: "recentError"
            anchors.fill: parent
            visible: page.state === "error"
            error: page.error ? page.error : ({ title: "", hint: "" })
        }
        FxEmpty {
            objectName: "recentEmpty"
            anchors.fill: parent
            visible: page.state === "ready" && page.albums.length === 0
            title: page.emptyText
        }
        AlbumGrid {
            id: grid
            objectName: "recentGrid"
            anchors.fill: parent
            visible: page.state === "ready" && page.albums.length > 0
            albums: visible ? page.albums : []
            showArtist: true
            cardWidth: 168
            openAlbum: (album) => { if (screen.pages) screen.pages.openAlbum(album) }
            playAlbum: (album) => { if (screen.menus) screen.menus.playAlbum(album) }
            albumMenu: (album, point) => { if (screen.menus) FxMenuHost.show(screen, screen.windowPoint(point), screen.menus.albumMenu(album)) }
            openArtist: (ref) => {}
            offOf: (album) => screen.menus ? (screen.menus.offVersion, screen.menus.albumOff(album)) : false
            addressOf: (album) => screen.menus ? screen.menus.albumPicture(album) : ""
        }
        ScrollShadow { target: grid.view }
    }
}
