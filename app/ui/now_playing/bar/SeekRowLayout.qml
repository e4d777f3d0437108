import QtQuick
import Kestrand

// Lays any bar out between the two time slots of the seek rows: the elapsed time aligned right in
// the left slot, the time left ("-" and the time, or nothing) aligned left in the right one, each
// slot as wide as `slotText` measures (at least 38 px), so the bar never moves while the digits
// change. The bar (the default child) fills the row's height between the slots.
Item {
    id: row

    property string elapsedText: "0:00"
    property string remainingText: ""
    property string slotText: "-0:00"
    default property alias bar: barSlot.data

    readonly property var timeStyle: Fx.monoAt(11, Fx.sub, 500)
    readonly property real slot: Math.max(38, Math.ceil(metrics.advanceWidth))

    implicitHeight: 16

    TextMetrics {
        id: metrics
        font: row.timeStyle.font
        text: row.slotText
    }

    Item {
        id: barSlot
        objectName: "seekBarSlot"
        x: 10 + row.slot
        width: Math.max(0, row.width - 2 * (10 + row.slot))
        height: row.height
    }

    Mono {
        objectName: "elapsedTime"
        x: 0
        width: row.slot
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        size: 11
        weight: 500
        text: row.elapsedText
    }
    Mono {
        objectName: "remainingTime"
        x: row.width - row.slot
        width: row.slot
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignLeft
        size: 11
        weight: 500
        text: row.remainingText
    }
}
