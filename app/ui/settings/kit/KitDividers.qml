import QtQuick
import Kestrand

// The dividers of a column of rows: one line above every laid-out row but the first.
// The lines are placed once the column has laid its rows out, not on every row's move: a binding
// over each row's y ran once per row of a layout pass and made a column of hundreds of rows lay
// out in quadratic time. Dividers are made only when their number changes.
Item {
    id: dividers

    required property Column column
    property var tops: []

    function place() {
        const made = []
        let first = true
        for (let i = 0; i < column.visibleChildren.length; ++i) {
            const child = column.visibleChildren[i]
            if (child.height <= 0 || child.width <= 0) continue
            if (!first) made.push(child.y - 1)
            first = false
        }
        if (made.length === tops.length && made.every((top, i) => top === tops[i])) return
        tops = made
    }

    Component.onCompleted: place()
    Connections {
        target: dividers.column
        function onPositioningComplete() { dividers.place() }
    }
    Repeater {
        model: dividers.tops.length
        KitDivider {
            objectName: "kitDivider"
            required property int index
            x: dividers.column.x
            y: dividers.column.y + (dividers.tops[index] ?? 0)
            width: dividers.column.width
        }
    }
}
