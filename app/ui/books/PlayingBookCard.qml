import QtQuick
import Kestrand

// The book now playing, at the top of the bookshelf: a small cover, the title in the accent
// colour, its credit with the percent heard and the time left, a progress bar following the
// player, and the now-playing bars. The menu is the player's book menu; a click does nothing.
Rectangle {
    id: card
    objectName: "playingBook"
    property var model: null
    property var service: null
    property bool compact: false
    property var menu: null
    readonly property var book: model ? model.playingBook : ({})
    readonly property var at: model ? (model.playingBook, model.playingAt(progress.position)) : ({ fraction: 0, text: "" })

    height: compact ? 64 : 78
    radius: 8
    color: Fx.raisedHigh

    PlaybackProgress {
        id: progress
        service: card.service
    }

    FxArt {
        id: cover
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: card.compact ? 44 : 56
        height: width
        radius: 5
        address: card.book.address || ""
        glyph: "audiobook"
    }
    Column {
        x: cover.x + cover.width + 12
        width: bars.x - x - 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        FxText {
            objectName: "playingBookTitle"
            width: parent.width
            style: Fx.derive(Fx.cardTitle, 14, Fx.accent)
            text: card.book.title || ""
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item {
            width: parent.width
            height: left.height
            FxText {
                width: parent.width - left.width - 8
                style: Fx.cardSub
                text: card.book.credit || ""
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Mono {
                id: left
                objectName: "playingBookLeft"
                anchors.right: parent.right
                text: card.at.text
            }
        }
        ShelfProgress {
            width: parent.width
            fraction: card.at.fraction
        }
    }
    NowPlayingBars {
        id: bars
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        playing: card.model ? card.model.playing : false
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton | Qt.LeftButton
        pressAndHoldInterval: 500
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton && typeof card.menu === "function") card.menu(mapToGlobal(mouse.x, mouse.y))
        }
        onPressAndHold: (mouse) => { if (typeof card.menu === "function") card.menu(mapToGlobal(mouse.x, mouse.y)) }
    }
}
