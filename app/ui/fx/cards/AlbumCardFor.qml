import QtQuick
import Kestrand

// The card of an album (its JSON map): "Unknown album" for a blank title, the artist line and
// year (or, for an album that lists its artists, the linked credit line) with the show-artist
// flag, the year alone without it. The owner decides what open, play and the menu do, whether
// the album is turned off and where its picture is.
AlbumCard {
    id: albumCard
    property var album: ({})
    property bool showArtist: false
    property var openAlbum: null   // (album)
    property var playAlbum: null   // (album)
    property var albumMenu: null   // (album, global point)
    property var openArtist: null  // (ref, index)
    readonly property var text: FxCards.albumCard(album, showArtist)

    title: text.title
    subtitle: text.subtitle
    glyph: "disc"
    round: false
    open: typeof openAlbum === "function" ? () => openAlbum(albumCard.album) : null
    play: typeof playAlbum === "function" ? () => playAlbum(albumCard.album) : null
    menu: typeof albumMenu === "function" ? (point) => albumMenu(albumCard.album, point) : null
    credits: text.hasCredits ? creditLine : null

    Component {
        id: creditLine
        AlbumArtistCredits {
            album: albumCard.album
            style: Fx.cardSub
            suffix: " · " + (albumCard.album.year !== undefined && albumCard.album.year >= 1 ? albumCard.album.year : "")
            open: albumCard.openArtist
        }
    }
}
