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
    // Whether the row may draw in a native window of its own over its place while nobody points at
    // it, so that its frames leave its window undrawn; `surround` is the solid colour under the row
    // (the window's fill), and without one the row stays in its window.
    property bool ownWindow: false
    property color surround: "transparent"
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

    // The row drawn in the window, which takes the pointer and the keys. While it draws in a window
    // of its own it stays where it is, unseen and still: a drawing that changes asks its window for
    // frames even while it cannot be seen.
    LiveWindowPlace {
        id: place
        objectName: "seekRowPlace"
        anchors.fill: parent
        visible: !seekRow.bookShown
        wanted: seekRow.ownWindow && seekRow.surround.a === 1 && !pointing.hovered && !hereBar.elastic.pressed
                && hereBar.elastic.grow === 0 && hereBar.elastic.stretch === 0
        fill: seekRow.surround

        HoverHandler { id: pointing }

        SeekRowLayout {
            objectName: "seekRowHere"
            anchors.fill: parent
            opacity: place.up ? 0 : 1
            slotText: progress.slotText
            Binding on elapsedText { value: progress.elapsedText; when: !place.up; restoreMode: Binding.RestoreNone }
            Binding on remainingText { value: progress.remainingText; when: !place.up; restoreMode: Binding.RestoreNone }

            SeekBar {
                id: hereBar
                objectName: "seekBar"
                anchors.fill: parent
                seekEnabled: progress.enabled
                gradient: NowPlayingKit.seekGradient()
                stretch: 50
                dragLimit: progress.dragLimit
                onSeek: (fraction) => progress.seek(fraction)
                Binding on value { value: progress.value; when: !place.up; restoreMode: Binding.RestoreNone }
            }
        }

        SeekRowLayout {
            objectName: "seekRowOwn"
            parent: place.content
            width: place.width
            height: place.height
            slotText: progress.slotText
            elapsedText: progress.elapsedText
            remainingText: progress.remainingText

            SeekBar {
                anchors.fill: parent
                value: progress.value
                seekEnabled: progress.enabled
                gradient: NowPlayingKit.seekGradient()
                stretch: 50
            }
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
