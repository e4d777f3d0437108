import QtQuick
import Kestrand

// A grid of album cards, in the order given.
CardGrid {
    id: albumGrid
    property var albums: []
    property bool showArtist: false
    property var openAlbum: null
    property var playAlbum: null
    property var albumMenu: null
    property var openArtist: null
    property var offOf: null       // (album) → whether it is turned off
    property var addressOf: null   // (album) → its picture's address
    property string glyph: "disc"  // the placeholder without a picture

    model: albums
    delegate: Component {
        AlbumCardFor {
            width: albumGrid.cells.cellWidth
            height: albumGrid.cells.cellHeight
            album: modelData
            showArtist: albumGrid.showArtist
            glyph: albumGrid.glyph
            openAlbum: albumGrid.openAlbum
            playAlbum: albumGrid.playAlbum
            albumMenu: albumGrid.albumMenu
            openArtist: albumGrid.openArtist
            off: typeof albumGrid.offOf === "function" ? albumGrid.offOf(modelData) : false
            address: typeof albumGrid.addressOf === "function" ? albumGrid.addressOf(modelData) : ""
        }
    }
}
