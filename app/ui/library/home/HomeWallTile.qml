import QtQuick
import Kestrand

// One cover of the home page's wall: the album's picture with rounded corners, no fade-in. When
// the cell takes another cover the old one fades out while the new one fades in (900 ms). A click
// opens the album; a picture that cannot be shown is told to the wall, which gives the cell
// another cover or tries this one again later.
Item {
    id: tile

    property var wall: null
    property int column: 0
    property int row: 0
    property string albumId: ""
    property string address: ""
    property string face: ""

    width: 102
    height: 102

    property string shownFace: ""
    property string shownAddress: ""
    property string shownAlbum: ""
    property string leavingAddress: ""

    function take() {
        if (shownFace !== "" && shownFace !== face) {
            leavingAddress = shownAddress
            leaving.opacity = 1
            coming.opacity = 0
            fadeIn.restart()
        }
        shownFace = face
        shownAddress = address
        shownAlbum = albumId
    }
    onFaceChanged: take()
    onAddressChanged: if (face === shownFace) shownAddress = address
    Component.onCompleted: take()

    // The cover that leaves, made only while a swap fades it out.
    Loader {
        id: leaving
        objectName: "wallTileLeaving"
        anchors.fill: parent
        active: tile.leavingAddress !== ""
        visible: active && opacity > 0
        opacity: 0
        sourceComponent: FxArt {
            address: tile.leavingAddress
            radius: 6
            glyph: "disc"
            decodeWidth: 256
        }
    }
    FxArt {
        id: coming
        objectName: "wallTileArt"
        anchors.fill: parent
        // A new FxArt for every try, so that a cover tried again is asked for again.
        address: tile.shownAddress
        radius: 6
        glyph: "disc"
        decodeWidth: 256
        failed: () => { if (tile.wall) tile.wall.coverFailed(tile.column, tile.row, tile.shownAlbum) }
    }
    ParallelAnimation {
        id: fadeIn
        NumberAnimation { target: coming; property: "opacity"; to: 1; duration: 900; easing.type: Easing.OutCubic }
        NumberAnimation { target: leaving; property: "opacity"; to: 0; duration: 900; easing.type: Easing.InCubic }
        onFinished: tile.leavingAddress = ""
    }
    Tap {
        objectName: "wallTileTap"
        anchors.fill: parent
        action: () => { if (tile.wall) tile.wall.openAt(tile.column, tile.row) }
    }
}
