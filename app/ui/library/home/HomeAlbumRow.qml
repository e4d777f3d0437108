import QtQuick
import Kestrand

// A row of album cards on the home page: the header with the row's control, then its albums, a
// loading space while nothing is there yet, its empty text or the failure.
Column {
    id: block

    property AlbumRow row: null
    property var pages: null
    property var openAlbum: null
    property Flickable scroller: null // the home page's, which shows the row its keys move in
    default property alias control: header.control

    readonly property var menus: pages ? pages.menus : null
    // Cards give their presses on the screen; menus open at a point of the window.
    function windowPoint(global) {
        const window = block.Window.window
        return window ? Qt.point(global.x - window.x, global.y - window.y) : global
    }
    spacing: 0

    HomeRowHeader {
        id: header
        width: parent.width
        title: block.row ? block.row.title : ""
    }
    Item {
        objectName: "homeRowLoading"
        visible: block.row !== null && block.row.state === "loading"
        width: parent.width
        height: visible ? 120 : 0
        FxLoading { anchors.fill: parent }
    }
    FxText {
        objectName: "homeRowMessage"
        visible: block.row !== null && (block.row.state === "error" || block.row.state === "empty")
        x: 32
        width: parent.width - 64
        style: Fx.derive(Fx.body, 13, Fx.dim)
        lineHeight: 18
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        text: !block.row ? "" : block.row.state === "error" ? block.row.errorText : block.row.emptyText
    }
    CardStrip {
        objectName: "homeAlbumCards"
        scroller: block.scroller
        visible: block.row !== null && block.row.state === "albums"
        width: parent.width
        height: visible ? 218 : 0
        model: visible ? block.row.albums : []
        delegate: AlbumCardFor {
            objectName: "homeAlbumCard"
            width: 168
            height: 218
            album: modelData
            showArtist: true
            address: block.menus ? block.menus.albumPicture(modelData) : ""
            off: block.menus ? (block.menus.offVersion, block.menus.albumOff(modelData)) : false
            openAlbum: (album) => { if (block.pages) block.pages.openAlbum(album) }
            playAlbum: (album) => { if (block.menus) block.menus.playAlbum(album) }
            albumMenu: (album, point) => { if (block.menus) FxMenuHost.show(block, block.windowPoint(point), block.menus.albumMenu(album)) }
            openArtist: (ref) => { if (block.menus) block.menus.openAlbumArtist(modelData, ref) }
        }
    }
}
