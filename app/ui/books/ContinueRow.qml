import QtQuick
import Kestrand

// The strip of the books in progress (a ContinueBooks), one ContinueCard each, in the order given;
// from the keyboard as every card strip (Enter opens the current book). `menuAt` shows a menu at
// a global point.
CardStrip {
    id: row
    objectName: "continueRow"
    property ContinueBooks books: null
    property var menuAt: null // (entries, global point)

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
