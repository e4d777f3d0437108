import QtQuick
import Kestrand

// The horizontal row of the books in progress (a ContinueBooks), one ContinueCard of 168 px each,
// in the order given; `menuAt` shows a menu at a global point.
ListView {
    id: row
    objectName: "continueRow"
    property ContinueBooks books: null
    property var menuAt: null // (entries, global point)

    height: 218
    orientation: ListView.Horizontal
    spacing: 22
    leftMargin: 32
    rightMargin: 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 400
    model: books ? books.cards : []
    delegate: ContinueCard {
        width: 168
        height: 218
        entry: modelData
        open: () => row.books.open(index)
        play: () => row.books.play(index)
        menu: (point) => { if (typeof row.menuAt === "function") row.menuAt(row.books.menu(index), point) }
    }
}
