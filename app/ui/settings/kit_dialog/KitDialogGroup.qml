import QtQuick
import Kestrand

// Grouped rows of a kit dialog, with an optional "add" line, and a line between each two that
// starts 16 from the left.
Rectangle {
    id: group

    default property alias rows: body.data

    implicitWidth: 400
    implicitHeight: body.height + 2
    radius: 14
    color: "#1D1C22"
    border.width: 1
    border.color: "#24222A"
    clip: true

    Column {
        id: body
        x: 1
        y: 1
        width: parent.width - 2
        spacing: 1
    }
    Repeater {
        model: {
            const tops = []
            let first = true
            for (let i = 0; i < body.visibleChildren.length; ++i) {
                const child = body.visibleChildren[i]
                if (child.height <= 0) continue
                if (!first) tops.push(child.y - 1)
                first = false
            }
            return tops
        }
        Rectangle {
            objectName: "kitDialogDivider"
            required property real modelData
            x: 1 + 16
            y: 1 + modelData
            width: group.width - 2 - 16
            height: 1
            color: "#24222A"
        }
    }
}
