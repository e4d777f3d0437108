import QtQuick
import Kestrand

// The seek bar between the elapsed and the remaining time, following the player's position.
// `live` undefined follows always; given, the row follows while it is true and is a still picture
// of the place it had when it turned false. Either way it is a still picture while nobody can see
// it. While an audiobook plays, the book's own seek row takes its place when this build has one.
Item {
    id: seekRow

    property QtObject service: null
    property var live: undefined
    readonly property alias progress: progress

    readonly property var bookRow: typeof screens !== "undefined" && screens ? screens.of("BookSeekRow") : null
    readonly property bool bookShown: bookRow !== null && transport.book

    implicitHeight: 16

    TransportRowModel {
        id: transport
        service: seekRow.service
    }

    PlaybackProgress {
        id: progress
        service: seekRow.service
        live: (seekRow.live === undefined || seekRow.live === true) && sight.shown
    }
    OnScreen {
        id: sight
        item: seekRow
    }

    SeekRowLayout {
        anchors.fill: parent
        visible: !seekRow.bookShown
        elapsedText: progress.elapsedText
        remainingText: progress.remainingText
        slotText: progress.slotText

        SeekBar {
            objectName: "seekBar"
            anchors.fill: parent
            value: progress.value
            seekEnabled: progress.enabled
            gradient: NowPlayingKit.seekGradient()
            stretch: 50
            dragLimit: progress.dragLimit
            onSeek: (fraction) => progress.seek(fraction)
        }
    }

    Loader {
        anchors.fill: parent
        active: seekRow.bookShown
        sourceComponent: seekRow.bookRow
        onLoaded: {
            if (item.hasOwnProperty("service")) item.service = Qt.binding(() => seekRow.service)
            if (item.hasOwnProperty("live")) item.live = Qt.binding(() => seekRow.live)
        }
    }
}
