import QtQuick
import Kestrand

// A grid of choice cards: as many columns of at least `minWidth` as fit (1 … cards); the cells of
// a row share the width and take the height of the row's tallest card; the last row keeps the
// cells' width.
Item {
    id: grid

    property int count: 0
    property real minWidth: 220
    property real gap: 10
    property Component card: null // made with `index`
    property string label: ""
    // The height of each row of cards, worked out again when a card is made or changes height
    // and when the columns change: the cards' heights are read through calls that a binding
    // cannot follow, and a binding over them would loop through the cells it sizes.
    property var rowHeights: []

    readonly property int columns: Kit.cardColumns(width, minWidth, gap, count)
    readonly property real cellWidth: columns > 0 ? (width - (columns - 1) * gap) / columns : width
    readonly property int rows: columns > 0 ? Math.ceil(count / columns) : 0

    implicitWidth: 460
    implicitHeight: {
        let total = 0
        for (let r = 0; r < rowHeights.length; ++r) total += rowHeights[r] + (r > 0 ? gap : 0)
        return total
    }
    Accessible.role: Accessible.Grouping
    Accessible.name: label

    function measure() {
        const heights = []
        for (let r = 0; r < rows; ++r) {
            let tallest = 0
            for (let i = r * columns; i < Math.min(count, (r + 1) * columns); ++i) {
                const cell = cells.itemAt(i)
                if (cell && cell.item) tallest = Math.max(tallest, cell.item.implicitHeight)
            }
            heights.push(tallest)
        }
        if (heights.length !== rowHeights.length || heights.some((h, r) => h !== rowHeights[r])) rowHeights = heights
    }
    function rowTop(r) {
        let top = 0
        for (let k = 0; k < r && k < rowHeights.length; ++k) top += rowHeights[k] + gap
        return top
    }
    onColumnsChanged: measure()
    onCountChanged: measure()

    Repeater {
        id: cells
        model: grid.count
        Loader {
            required property int index
            readonly property int gridRow: Math.floor(index / grid.columns)
            x: (index % grid.columns) * (grid.cellWidth + grid.gap)
            y: grid.rowTop(gridRow)
            width: grid.cellWidth
            height: gridRow < grid.rowHeights.length ? grid.rowHeights[gridRow] : 0
            sourceComponent: grid.card
            onLoaded: grid.measure()
            Connections {
                target: item
                function onImplicitHeightChanged() { grid.measure() }
            }
        }
    }
}
