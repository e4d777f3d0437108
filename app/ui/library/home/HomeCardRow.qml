import QtQuick
import Kestrand

// The horizontal strip of cards of a home row: 218 px high, cards 168 px wide and 22 px apart,
// 32 px in from both sides.
ListView {
    id: row
    objectName: "homeCardRow"

    height: 218
    orientation: ListView.Horizontal
    spacing: 22
    leftMargin: 32
    rightMargin: 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 400
}
