import QtQuick
import Kestrand

// The compact player's small now-playing strip above its bar while another pane is open: the
// cover, the title and its line, the stars, play or pause and next. A click anywhere else on it
// calls `onTap` (the player goes back to now playing). Without anything current it is empty and
// takes no room.
Item {
    id: strip
    objectName: "nowPlayingStrip"

    property var onTap: null
    property QtObject library: null // the library actions of the window (ratings)
    property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property alias model: playing

    visible: playing.shown
    implicitHeight: playing.shown ? 56 : 0

    NowPlayingStripModel {
        id: playing
        stores: strip.storeTree
    }

    Rectangle {
        objectName: "nowPlayingStripBox"
        anchors.fill: parent
        radius: 12
        color: hover.hovering ? Fx.raisedHigh : Fx.raised
        border.width: 1
        border.color: Fx.line
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    Hover {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    Tap {
        objectName: "nowPlayingStripTap"
        action: typeof strip.onTap === "function" ? () => strip.onTap() : null
    }

    FxArt {
        id: cover
        objectName: "nowPlayingStripCover"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 4
        glyph: "music"
        address: playing.coverAddress
    }

    Column {
        id: lines
        x: cover.x + cover.width + 10
        width: Math.max(0, controls.x - x - (stars.visible ? 8 + stars.width + 6 : 0))
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        FxText {
            objectName: "nowPlayingStripTitle"
            width: parent.width
            style: Fx.derive(Fx.rowTitle, 13.5, Fx.text, 600)
            elide: Text.ElideRight
            maximumLineCount: 1
            text: playing.title
        }
        FxText {
            objectName: "nowPlayingStripLine"
            width: parent.width
            style: Fx.derive(Fx.rowSub, 12, Fx.sub)
            elide: Text.ElideRight
            maximumLineCount: 1
            text: playing.line
        }
    }

    ItemRating {
        id: stars
        objectName: "nowPlayingStripStars"
        visible: playing.starsShown
        x: controls.x - 6 - width
        anchors.verticalCenter: parent.verticalCenter
        view: strip.library
        itemId: playing.trackId
        fallback: playing.rating
        size: 14
    }

    Row {
        id: controls
        x: strip.width - 6 - width
        anchors.verticalCenter: parent.verticalCenter
        FxIconButton {
            objectName: "nowPlayingStripPlay"
            boxSize: 36
            iconSize: 18
            icon: playing.playing ? "pause" : "play"
            color: Fx.text
            tooltip: playing.playTip
            tipSide: "top"
            accessibleName: playing.playing ? "Pause" : "Play"
            action: () => playing.toggle()
        }
        FxIconButton {
            objectName: "nowPlayingStripNext"
            boxSize: 36
            iconSize: 18
            icon: "skipForward"
            color: Fx.text
            tooltip: "Next"
            tipSide: "top"
            action: () => playing.next()
        }
    }
}
