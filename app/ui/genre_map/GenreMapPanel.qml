import QtQuick
import Kestrand

// The box of the map's panels: translucent dark (the map shows through), a thin border, slightly
// rounded, with the map's corner ticks; its content is a column as tall as it needs.
Item {
    id: box

    default property alias content: column.data
    property real padding: 18

    implicitHeight: column.implicitHeight + padding * 2
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Qt.rgba(Fx.panel.r, Fx.panel.g, Fx.panel.b, 0.82)
        border.width: 1
        border.color: Fx.line
    }
    CornerTicksItem {
        x: -4
        y: -4
        width: parent.width + 8
        height: parent.height + 8
        color: Fx.dim
    }
    Column {
        id: column
        x: box.padding
        y: box.padding
        width: box.width - box.padding * 2
        spacing: 0
    }
}
