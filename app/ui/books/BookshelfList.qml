import QtQuick
import Kestrand

// The bookshelf face of the queue card (and the compact player's books page): the book now
// playing with its chapters and bookmarks, the other books on the shelf, which reorder by
// dragging, and the finished ones; the empty state without any. Rows play on a double click and
// have their menus. `navigator` (a page opener, or a function that gives one) is where "Go to
// book" opens; `compact` is the tighter layout of the compact player.
Item {
    id: shelf
    objectName: "bookshelfList"

    property var navigator: null
    property bool compact: false
    property var library: null
    property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property alias model: shelfModel
    readonly property real inset: compact ? 8 : 14

    BookshelfListModel {
        id: shelfModel
        stores: shelf.storeTree
        library: shelf.library
    }

    function showMenu(entries, point) {
        if (!entries || entries.length === 0) return
        const window = shelf.Window.window
        FxMenuHost.show(shelf, window ? Qt.point(point.x - window.x, point.y - window.y) : point, entries)
    }

    FxEmpty {
        objectName: "bookshelfEmpty"
        anchors.fill: parent
        visible: shelfModel.empty
        title: "Your bookshelf is empty"
        hint: "Play an audiobook, or add one to the shelf from its menu."
    }

    Flickable {
        id: scroll
        objectName: "bookshelfScroll"
        anchors.fill: parent
        visible: !shelfModel.empty
        contentWidth: width
        contentHeight: column.height + 2 * shelf.inset
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: shelf.inset
            y: shelf.inset
            width: scroll.width - 2 * shelf.inset
            spacing: 2

            PlayingBookCard {
                visible: shelfModel.hasPlaying
                width: parent.width
                model: shelfModel
                service: shelfModel.hasPlaying && shelf.storeTree ? shelf.storeTree.reach("PlayerService") : null
                compact: shelf.compact
                menu: (point) => shelf.showMenu(shelfModel.playingMenu(shelf.navigator), point)
            }
            PlaybackProgress {
                id: progress
                service: shelfModel.hasPlaying && shelf.storeTree ? shelf.storeTree.reach("PlayerService") : null
            }
            Item { width: 1; height: shelfModel.chapters.length > 0 ? 6 : 0 }
            Repeater {
                model: shelfModel.chapters
                ShelfChapterRow {
                    width: column.width
                    chapter: modelData
                    model: shelfModel
                    position: progress.position
                    compact: shelf.compact
                }
            }
            FxLabel {
                objectName: "bookshelfMarksHeading"
                visible: shelfModel.marks.length > 0
                topPadding: 14
                bottomPadding: 6
                label: "Bookmarks"
            }
            Repeater {
                model: shelfModel.marks
                ShelfMarkRow {
                    width: column.width
                    mark: modelData
                    compact: shelf.compact
                    play: () => shelfModel.playMark(index)
                    menu: (point) => shelf.showMenu(shelfModel.markMenu(index), point)
                }
            }
            FxLabel {
                objectName: "bookshelfOthersHeading"
                visible: shelfModel.others.length > 0
                topPadding: 14
                bottomPadding: 6
                label: shelfModel.othersHeading
            }
            Repeater {
                model: shelfModel.others
                ShelfBookRow {
                    width: column.width
                    book: modelData
                    rowIndex: index
                    compact: shelf.compact
                    reorderable: true
                    play: () => shelfModel.playBook(modelData.id)
                    menu: (point) => shelf.showMenu(shelfModel.bookMenu(modelData.id, shelf.navigator), point)
                    moved: (from, to) => shelfModel.moveBook(from, to)
                    dragAt: (row, point) => {
                        shelf.draggedRow = row
                        shelf.dragPointerY = row ? scroll.mapFromItem(null, point.x, point.y).y : -1
                    }
                }
            }
            FxLabel {
                objectName: "bookshelfFinishedHeading"
                visible: shelfModel.finished.length > 0
                topPadding: 14
                bottomPadding: 6
                label: "Finished"
            }
            Repeater {
                model: shelfModel.finished
                ShelfBookRow {
                    width: column.width
                    book: modelData
                    compact: shelf.compact
                    play: () => shelfModel.playBook(modelData.id)
                    menu: (point) => shelf.showMenu(shelfModel.bookMenu(modelData.id, shelf.navigator), point)
                }
            }
        }
    }
    SmoothWheel { flickable: scroll }

    // Scrolls the list while a dragged book is held near its top or bottom edge, carrying the
    // book along so that it stays under the pointer and lands where it is dropped.
    property Item draggedRow: null
    property real dragPointerY: -1
    Timer {
        objectName: "bookshelfEdgeScroll"
        interval: 16
        repeat: true
        running: shelf.draggedRow !== null && shelfModel.edgeScroll(shelf.dragPointerY, scroll.height) !== 0
        onTriggered: {
            const before = scroll.contentY
            const most = Math.max(0, scroll.contentHeight - scroll.height)
            scroll.contentY = Math.max(0, Math.min(most, before + shelfModel.edgeScroll(shelf.dragPointerY, scroll.height)))
            const moved = scroll.contentY - before
            if (moved !== 0 && shelf.draggedRow) shelf.draggedRow.shiftBy(moved)
        }
    }
}
