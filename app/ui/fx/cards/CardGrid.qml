import QtQuick
import Kestrand

// Square picture cards laid out in as many columns as fit the width at the wanted card width
// (22 px between columns, 28 between rows, 52 px of text under each picture), built lazily by
// index. It scrolls by itself with smooth wheel steps, or, as a section of a page that scrolls
// several sections together, it is as tall as its rows and leaves the scrolling to the page. A
// section given the page's Flickable (`scroller`) makes only the cards of the rows in the page's
// view and its cache, not one for every card of the section. A grid is a Tab stop, its first card
// current when the keys come to it without one: the arrows move between its cards, Page Up and
// Down by a page, Home and End to the ends, the view (a section's page, below the part of it that
// `scrollerInset` covers) following; Enter opens the current card (its `open`).
Item {
    id: grid

    property var model: 0
    property Component delegate: null // gets `index` and `modelData`; sized by `cells`
    property real cardWidth: 168
    property real padLeft: 32
    property real padTop: 24
    property real padRight: 32
    property real padBottom: 40
    property bool section: false
    property Flickable scroller: null
    property real scrollerInset: 0
    readonly property alias view: cards
    readonly property var cells: FxCards.cellsOf(Math.max(0, width - padLeft - padRight), cardWidth)
    readonly property bool mirrored: Qt.application.layoutDirection === Qt.RightToLeft
    readonly property bool windowed: section && scroller !== null
    // The page's view in the grid's own coordinates, followed as the page scrolls or the content
    // above the section changes height.
    readonly property real shownTop: {
        if (!windowed) return 0
        scroller.contentY; scroller.height; scroller.contentHeight; grid.y; grid.height
        if (grid.parent) grid.parent.y
        return cards.mapFromItem(scroller.contentItem, 0, scroller.contentY).y
    }
    readonly property real shownBottom: windowed ? shownTop + scroller.height : 0

    implicitHeight: section ? padTop + cards.contentHeight + padBottom : 0

    // Shows the current card: a grid that scrolls by itself scrolls to it; a section scrolls its page.
    function showCurrent() {
        const index = cards.currentIndex
        if (index < 0) return
        if (!grid.section) {
            cards.positionViewAtIndex(index, GridView.Contain)
            return
        }
        if (!grid.scroller) return
        const columns = Math.max(1, Math.floor(cards.width / cards.cellWidth))
        const top = cards.mapToItem(grid.scroller.contentItem, 0, Math.floor(index / columns) * cards.cellHeight).y
        const page = grid.scroller
        page.contentY = FxCards.offsetShowing(page.contentY, page.height, grid.scrollerInset, top,
                                              top + grid.cells.cellHeight, page.originY,
                                              page.originY + page.contentHeight - page.height)
    }

    GridView {
        id: cards
        objectName: "cardGridView"
        // The view is one gap wider than the room, so that exactly `count` cells of width + gap fit.
        x: grid.mirrored ? grid.padLeft - 22 : grid.padLeft
        width: Math.max(0, grid.width - grid.padLeft - grid.padRight) + 22 + 0.01
        y: grid.section ? grid.padTop : 0
        height: grid.section ? contentHeight : grid.height
        topMargin: grid.section ? 0 : grid.padTop
        bottomMargin: grid.section ? 0 : grid.padBottom
        interactive: !grid.section
        clip: !grid.section
        boundsBehavior: Flickable.StopAtBounds
        layoutDirection: grid.mirrored ? Qt.RightToLeft : Qt.LeftToRight
        cellWidth: grid.cells.cellWidth + 22
        cellHeight: grid.cells.cellHeight + 28
        cacheBuffer: 400
        // In a section the view is as tall as its rows; margins below zero keep the cards that
        // are made to the page's view.
        displayMarginBeginning: grid.windowed ? -Math.max(0, Math.floor(grid.shownTop)) : 0
        displayMarginEnd: grid.windowed ? -Math.max(0, Math.floor(contentHeight - grid.shownBottom)) : 0
        model: grid.model
        delegate: grid.delegate

        activeFocusOnTab: count > 0
        // Reached with no current card, the grid's ring starts at the first card in view.
        onActiveFocusChanged: {
            if (!activeFocus || count === 0) return
            if (currentIndex < 0) {
                const first = grid.section ? -1 : indexAt(contentX + cellWidth / 2, contentY + cellHeight / 2)
                currentIndex = first >= 0 ? first : 0
            }
            grid.showCurrent()
        }
        keyNavigationEnabled: false
        currentIndex: -1
        // The ring follows the current card itself: a section lays out only the cards in the
        // page's view, and a highlight would keep the place of a card laid out before.
        FxFocusRing {
            objectName: "currentCardRing"
            parent: cards.contentItem
            anchors.fill: undefined
            x: cards.currentItem ? cards.currentItem.x : 0
            y: cards.currentItem ? cards.currentItem.y : 0
            width: cards.currentItem ? cards.currentItem.width : 0
            height: cards.currentItem ? cards.currentItem.height : 0
            shown: cards.activeFocus && cards.currentItem !== null
            radius: 12
        }
        Keys.onPressed: (event) => {
            const columns = Math.max(1, Math.floor(cards.width / cards.cellWidth))
            const shownHeight = grid.section ? (grid.scroller ? grid.scroller.height - grid.scrollerInset : 0) : cards.height
            const pageRows = Math.max(1, Math.floor(shownHeight / cards.cellHeight))
            const to = FxCards.cardAfterKey(event.key, event.modifiers, cards.currentIndex, cards.count, pageRows, columns)
            if (to >= 0) {
                cards.currentIndex = to
                grid.showCurrent()
                event.accepted = true
                return
            }
            const plain = (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
            if (plain && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && cards.currentItem) {
                if (!event.isAutoRepeat && typeof cards.currentItem.open === "function") cards.currentItem.open()
                event.accepted = true
                return
            }
            event.accepted = false
        }
    }

    SmoothWheel {
        flickable: grid.section ? null : cards
    }
}
