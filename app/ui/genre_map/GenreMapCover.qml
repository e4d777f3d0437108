import QtQuick
import Kestrand

// One of the artist's albums: its cover (dimmed while the album is turned off), its title and year
// as the tip; a click peeks at the album, a secondary click or a long press opens its menu.
Item {
    id: cover
    objectName: "genreMapCover"

    property var cover: ({})
    property var map: null
    readonly property var page: map ? map.page : null

    FxArt {
        anchors.fill: parent
        radius: 6
        fade: true
        decodeWidth: 256
        glyph: "disc"
        address: cover.cover.picture || ""
        opacity: cover.cover.off ? 0.4 : 1
    }
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "transparent"
        visible: hover.hovered
        border.width: 1.5
        border.color: Qt.rgba(1, 1, 1, 0.7)
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    FxTip {
        message: cover.cover.tip || ""
        side: "right"
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: if (cover.page) PeekHost.showAlbumPeek(cover, cover.cover.album, cover.page.pages)
        onLongPressed: cover.menu(point.scenePosition)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => cover.menu(point.scenePosition)
    }
    function menu(at) {
        if (cover.page && cover.page.menus) FxMenuHost.show(cover, at, cover.page.menus.albumMenu(cover.cover.album))
    }
}
