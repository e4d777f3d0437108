import QtQuick
import Kestrand

// A book on the shelf: its cover (dimmed once finished), its title, its credit and status, and
// while it is under way a progress bar. A double click plays it from its place; the menu manages
// it. In the reorderable list the row is dragged as soon as the pointer moves with the button
// held, and `moved` tells where it was dropped. `shiftBy` moves the dragged row with a list that
// scrolls under the pointer.
Item {
    id: row
    objectName: "shelfBook"
    property var book: ({})
    property bool compact: false
    property bool reorderable: false
    property int rowIndex: 0
    property var play: null
    property var menu: null
    property var moved: null // (from, to)
    property var dragAt: null // (row, pointer in the window) while dragged; (null) at the drop
    readonly property real side: compact ? 40 : 52

    height: compact ? 52 : 66
    Behavior on height { NumberAnimation { duration: 120 } }

    Item {
        id: content
        width: row.width
        height: row.height

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: Fx.raised
            visible: clicks.containsMouse || clicks.drag.active
        }
        FxArt {
            id: cover
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: row.side
            height: row.side
            radius: 4
            address: row.book.address || ""
            glyph: "audiobook"
            opacity: row.book.finished ? 0.6 : 1
        }
        Column {
            x: cover.x + cover.width + 10
            width: parent.width - x - 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            FxText {
                objectName: "shelfBookTitle"
                width: parent.width
                style: Fx.derive(Fx.cardTitle, 13, row.book.finished ? Fx.dim : Fx.text)
                text: row.book.title || ""
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item {
                width: parent.width
                height: status.height
                FxText {
                    width: parent.width - status.width - 8
                    style: Fx.cardSub
                    text: row.book.credit || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Mono {
                    id: status
                    objectName: "shelfBookStatus"
                    anchors.right: parent.right
                    text: row.book.status || ""
                }
            }
            ShelfProgress {
                objectName: "shelfBookBar"
                visible: row.book.bar === true
                width: parent.width
                fraction: row.book.fraction || 0
            }
        }
    }

    function shiftBy(dy) { content.y += dy }

    DoubleClickArea {
        id: clicks
        anchors.fill: parent
        cursorShape: row.reorderable ? Qt.OpenHandCursor : Qt.ArrowCursor
        drag.target: row.reorderable ? content : null
        drag.axis: Drag.YAxis
        drag.threshold: 1
        preventStealing: row.reorderable
        action: row.play
        menu: row.menu
        onPositionChanged: (mouse) => {
            if (row.reorderable && drag.active && typeof row.dragAt === "function") row.dragAt(row, mapToItem(null, mouse.x, mouse.y))
        }
        onReleased: {
            if (!row.reorderable) return
            if (typeof row.dragAt === "function") row.dragAt(null, Qt.point(0, 0))
            const steps = Math.round(content.y / row.height)
            content.y = 0
            if (steps !== 0 && typeof row.moved === "function") row.moved(row.rowIndex, row.rowIndex + steps)
        }
    }
}
