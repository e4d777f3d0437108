import QtQuick
import Kestrand

// A bookmark of the playing book: the glyph, its label and its time in the book. A double click
// plays from it; the menu plays, edits the note or removes it.
Item {
    id: row
    objectName: "shelfMark"
    property var mark: ({})
    property bool compact: false
    property var play: null
    property var menu: null

    height: compact ? 32 : 38

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Fx.raised
        visible: clicks.containsMouse
    }
    FxIcon {
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        size: 14
        icon: "bookmark"
        color: Fx.accent
    }
    FxText {
        objectName: "shelfMarkLabel"
        x: 26
        width: time.x - x - 8
        anchors.verticalCenter: parent.verticalCenter
        style: Fx.derive(Fx.cardSub, 13, Fx.text)
        text: row.mark.label || ""
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Mono {
        id: time
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.mark.timeText || ""
    }
    DoubleClickArea {
        id: clicks
        anchors.fill: parent
        action: row.play
        menu: row.menu
    }
}
