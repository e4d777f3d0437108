import QtQuick
import Kestrand

// A card of rows: corner radius 12, the rows stretched to its width with a divider between each
// two of them.
Rectangle {
    id: group

    default property alias content: body.data
    property color borderColor: "#23232B"
    readonly property alias body: body

    implicitWidth: 400
    implicitHeight: body.height + 2
    radius: 12
    color: "#15151A"
    border.width: 1
    border.color: borderColor
    clip: true

    Column {
        id: body
        x: 1
        y: 1
        width: parent.width - 2
        spacing: 1
    }
    KitDividers { column: body }
}
