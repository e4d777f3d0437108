import QtQuick
import Kestrand

// A horizontal strip of cards (a home row, the books in progress): 218 px high, cards 168 px wide
// and 22 px apart, 32 px in from both sides. It is a Tab stop, its first card current when the
// keys come to it without one: Left and Right move between the cards, Home and End to the ends,
// with the ring on the current card, the strip showing it and the page (`scroller`) showing the
// strip; Enter opens the current card as a click does (its `open`, or its `clicked`).
ListView {
    id: row
    objectName: "cardStrip"

    property Flickable scroller: null

    height: 218
    orientation: ListView.Horizontal
    spacing: 22
    leftMargin: 32
    rightMargin: 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 400

    activeFocusOnTab: count > 0
    keyNavigationEnabled: false
    currentIndex: -1
    highlightFollowsCurrentItem: true
    highlightMoveDuration: 0
    highlightResizeDuration: 0
    highlight: Item {
        z: 10
        FxFocusRing {
            objectName: "currentCardRing"
            anchors.fill: undefined
            width: row.currentItem ? row.currentItem.width : 0
            height: row.currentItem ? row.currentItem.height : 0
            shown: row.activeFocus
            radius: 12
        }
    }

    function showCurrent() {
        if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        const page = row.scroller
        if (!page) return
        const top = row.mapToItem(page.contentItem, 0, 0).y
        page.contentY = FxCards.offsetShowing(page.contentY, page.height, 0, top, top + row.height, page.originY,
                                              page.originY + page.contentHeight - page.height)
    }
    onActiveFocusChanged: {
        if (!activeFocus || count === 0) return
        if (currentIndex < 0) currentIndex = 0
        showCurrent()
    }
    Keys.onPressed: (event) => {
        // One row of cards: only the keys that move along it.
        const along = event.key === Qt.Key_Left || event.key === Qt.Key_Right || event.key === Qt.Key_Home
                      || event.key === Qt.Key_End
        const to = along ? FxCards.cardAfterKey(event.key, event.modifiers, row.currentIndex, row.count, 1, Math.max(2, row.count)) : -1
        if (to >= 0) {
            row.currentIndex = to
            row.showCurrent()
            event.accepted = true
            return
        }
        const plain = (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
        const card = row.currentItem
        if (plain && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && card) {
            if (!event.isAutoRepeat) {
                if (typeof card.open === "function") card.open()
                else if (typeof card.clicked === "function") card.clicked()
            }
            event.accepted = true
            return
        }
        event.accepted = false
    }
}
