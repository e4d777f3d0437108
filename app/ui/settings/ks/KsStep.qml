import QtQuick
import Kestrand

// A numbered step: a round badge and a line of parts, each [text, bright]; the bright ones are
// names of the program's places. Anything added goes under the line.
Item {
    id: step

    property int number: 1
    property var parts: []
    default property alias extra: extraColumn.data

    implicitHeight: Math.max(24, lineColumn.height)

    Rectangle {
        width: 24
        height: 24
        radius: 12
        color: "#26242D"
        FxText { anchors.centerIn: parent; style: Kit.style({ size: 12, weight: 600 }); text: String(step.number) }
    }
    Column {
        id: lineColumn
        x: 36
        width: step.width - 36
        spacing: 8
        Text {
            width: parent.width
            topPadding: 3
            wrapMode: Text.Wrap
            // Styled text made here from fixed words only; nothing from outside goes into it.
            textFormat: Text.StyledText
            font: Kit.style({ size: 13.5 }).font
            color: Kit.dim
            text: step.parts.map(p => p[1] ? "<font color=\"#EFEDF3\"><b>" + p[0] + "</b></font>" : p[0]).join("")
        }
        Column {
            id: extraColumn
            width: parent.width
        }
    }
}
