import QtQuick
import Kestrand

// The dividers of a column of rows: one line above every laid-out row but the first.
Repeater {
    id: dividers

    required property Column column

    model: {
        const tops = []
        let first = true
        for (let i = 0; i < column.visibleChildren.length; ++i) {
            const child = column.visibleChildren[i]
            if (child.height <= 0 || child.width <= 0) continue
            if (!first) tops.push(child.y - 1)
            first = false
        }
        return tops
    }
    KitDivider {
        objectName: "kitDivider"
        required property real modelData
        x: dividers.column.x
        y: dividers.column.y + modelData
        width: dividers.column.width
    }
}
