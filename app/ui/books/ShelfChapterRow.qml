import QtQuick
import Kestrand

// One chapter of the playing book: the current one follows the player (an accent dot, its title
// and the time into it over its length in the accent colour, a moving bar); another shows a check
// when heard and its length, or how far its part was heard. A double click plays it.
Item {
    id: row
    objectName: "shelfChapter"
    property var chapter: ({})
    property var model: null
    property real position: 0 // in the playing part, for the current chapter
    property bool compact: false
    readonly property bool current: chapter.current === true
    readonly property var live: current && model ? model.chapterAt(position) : null
    readonly property bool hasPlace: !current && chapter.placeText !== ""

    height: compact ? 34 : 40
    Behavior on height { NumberAnimation { duration: 120 } }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Fx.raised
        visible: clicks.containsMouse
    }
    Rectangle {
        objectName: "shelfChapterDot"
        visible: row.current
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 6
        height: 6
        radius: 3
        color: Fx.accent
    }
    FxIcon {
        objectName: "shelfChapterHeard"
        visible: !row.current && row.chapter.heard === true
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        size: 14
        icon: "check"
        color: Fx.dim
    }
    FxText {
        objectName: "shelfChapterTitle"
        x: 26
        width: timeText.x - x - 8
        anchors.verticalCenter: parent.verticalCenter
        style: row.current ? Fx.derive(Fx.cardTitle, 13, Fx.accent)
             : Fx.derive(Fx.cardSub, 13, row.chapter.heard === true && !row.hasPlace ? Fx.dim : Fx.text)
        text: row.chapter.title || ""
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Mono {
        id: timeText
        objectName: "shelfChapterTime"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        tint: row.current ? Fx.accent : Fx.sub
        text: row.current && row.live ? row.live.text
            : row.hasPlace ? row.chapter.placeText + " / " + row.chapter.lengthText
            : (row.chapter.lengthText || "")
    }
    ShelfProgress {
        visible: row.current || row.hasPlace
        opacity: row.current ? 1 : 0.5
        x: 26
        width: parent.width - 36
        y: parent.height - 5
        height: 2
        fraction: row.current && row.live ? row.live.fraction : (row.chapter.placeFraction || 0)
    }
    DoubleClickArea {
        id: clicks
        anchors.fill: parent
        action: () => { if (row.model) row.model.playChapter(row.chapter.index) }
    }
}
