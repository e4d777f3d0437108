import QtQuick
import Kestrand

// Square picture cards laid out in as many columns as fit the width at the wanted card width
// (22 px between columns, 28 between rows, 52 px of text under each picture), built lazily by
// index. It scrolls by itself with smooth wheel steps, or, as a section of a page that scrolls
// several sections together, it is as tall as its rows and leaves the scrolling to the page. A
// section given the page's Flickable (`scroller`) makes only the cards of the rows in the page's
// view and its cache, not one for every card of the section. A grid that scrolls by itself is a
// Tab stop: the arrows move between its cards, Page Up and Down by a page, Home and End to the
// ends, the view following; Enter opens the current card (its `open`).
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

        activeFocusOnTab: !grid.section
        // Reached with no current card, the grid's ring starts at the first card in view.
        onActiveFocusChanged: {
            if (!activeFocus || currentIndex >= 0 || count === 0) return
            const first = indexAt(contentX + cellWidth / 2, contentY + cellHeight / 2)
            currentIndex = first >= 0 ? first : 0
        }
        keyNavigationEnabled: false
        currentIndex: -1
        highlightFollowsCurrentItem: true
        highlightMoveDuration: 0
        highlight: Item {
            z: 10
            FxFocusRing {
                objectName: "currentCardRing"
                anchors.fill: undefined
                width: cards.currentItem ? cards.currentItem.width : 0
                height: cards.currentItem ? cards.currentItem.height : 0
                shown: cards.activeFocus
                radius: 12
            }
        }
        Keys.onPressed: (event) => {
            const columns = Math.max(1, Math.floor(cards.width / cards.cellWidth))
            const pageRows = Math.max(1, Math.floor(cards.height / cards.cellHeight))
            const to = FxCards.cardAfterKey(event.key, event.modifiers, cards.currentIndex, cards.count, pageRows, columns)
            if (to >= 0) {
                cards.currentIndex = to
                cards.positionViewAtIndex(to, GridView.Contain)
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
