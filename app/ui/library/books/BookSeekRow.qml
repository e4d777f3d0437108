import QtQuick
import Kestrand

// The seek row while an audiobook plays: the bar of the current chapter between the time into
// the chapter and the time left in it. `live` undefined follows always; given, the row follows
// while it is true and is a still picture of the place it had when it turned false. Without a
// chapter the row is an empty line.
Item {
    id: seekRow
    objectName: "bookSeekRow"

    property QtObject service: null
    property var live: undefined
    readonly property alias chapter: chapter

    implicitHeight: 16

    PlaybackProgress {
        id: progress
        service: seekRow.service
        live: seekRow.live === undefined || seekRow.live === true
    }

    ChapterSeekModel {
        id: chapter
        service: seekRow.service
        position: progress.position
    }

    SeekRowLayout {
        anchors.fill: parent
        visible: chapter.hasChapter
        elapsedText: chapter.elapsedText
        remainingText: chapter.remainingText
        slotText: chapter.slotText

        SeekBar {
            objectName: "chapterBar"
            anchors.fill: parent
            value: chapter.value
            seekEnabled: chapter.enabled
            gradient: NowPlayingKit.seekGradient()
            stretch: 50
            dragLimit: chapter.dragLimit
            onSeek: (fraction) => chapter.seek(fraction)
        }
    }
}
