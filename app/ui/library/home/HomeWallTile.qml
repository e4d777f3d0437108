import QtQuick
import Kestrand

// One cover of the home page's wall: the album's picture with rounded corners, no fade-in. When
// the cell takes another cover the old one fades out while the new one fades in (900 ms), in
// steps of a fixed 50 ms, so that a fade draws 18 frames whatever the display could draw; while
// the wall cannot be seen no fade runs and a swap shows its new cover at once. A click opens the
// album; a picture that cannot be shown is told to the wall, which gives the cell another cover
// or tries this one again later. A tile without `pictures` only takes the clicks (another drawing
// of the wall shows the covers), one without `taps` only shows them.
Item {
    id: tile

    property var wall: null
    property int column: 0
    property int row: 0
    property string albumId: ""
    property string address: ""
    property string face: ""
    property bool pictures: true
    property bool taps: true

    width: 102
    height: 102

    property string shownFace: ""
    property string shownAddress: ""
    property string shownAlbum: ""
    property string leavingAddress: ""

    // How far the cross-fade is, 0 to 1, and when it started.
    property real fade: 1
    property double fadeStart: 0
    readonly property bool seen: tile.wall !== null && tile.wall.shown
    readonly property int fadeMs: 900
    readonly property int stepMs: 50
    readonly property bool fading: fader.running
    property bool fades: true
    property bool reports: true

    function take() {
        if (pictures && fades && seen && shownFace !== "" && shownFace !== face) {
            leavingAddress = shownAddress
            fadeStart = Date.now()
            fade = 0
            fader.restart()
        } else {
            endFade()
        }
        shownFace = face
        shownAddress = address
        shownAlbum = albumId
    }
    function endFade() {
        fader.stop()
        fade = 1
        leavingAddress = ""
    }
    onFaceChanged: take()
    onAddressChanged: if (face === shownFace) shownAddress = address
    onSeenChanged: if (!seen) endFade()
    onPicturesChanged: if (!pictures) endFade()
    onFadesChanged: if (!fades) endFade()
    Component.onCompleted: take()

    Timer {
        id: fader
        interval: tile.stepMs
        repeat: true
        onTriggered: {
            const at = Math.min(1, (Date.now() - tile.fadeStart) / tile.fadeMs)
            if (at >= 1) tile.endFade()
            else tile.fade = at
        }
    }

    // The cover that leaves, made only while a swap fades it out (ease-in).
    Loader {
        id: leaving
        objectName: "wallTileLeaving"
        anchors.fill: parent
        active: tile.leavingAddress !== ""
        visible: active && opacity > 0
        opacity: 1 - Math.pow(tile.fade, 3)
        sourceComponent: FxArt {
            address: tile.leavingAddress
            radius: 6
            glyph: "disc"
            decodeWidth: 256
        }
    }
    // The cover that comes (ease-out).
    FxArt {
        id: coming
        objectName: "wallTileArt"
        anchors.fill: parent
        // Kept loaded while another drawing shows the covers, so that it shows its picture at
        // once when it is drawn again.
        visible: tile.pictures
        opacity: 1 - Math.pow(1 - tile.fade, 3)
        // A new FxArt for every try, so that a cover tried again is asked for again.
        address: tile.shownAddress
        radius: 6
        glyph: "disc"
        decodeWidth: 256
        failed: () => { if (tile.wall && tile.pictures && tile.reports) tile.wall.coverFailed(tile.column, tile.row, tile.shownAlbum) }
    }
    Tap {
        objectName: "wallTileTap"
        anchors.fill: parent
        visible: tile.taps
        action: () => { if (tile.wall) tile.wall.openAt(tile.column, tile.row) }
    }
}
