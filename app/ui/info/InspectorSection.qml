import QtQuick
import Kestrand

// A titled group of inspector rows: the title in small capitals over the value column, then the
// rows given to it, `spacing` apart.
Column {
    id: section

    property string title: ""
    // Where the title starts: over the values, past the rows' label column.
    property real titleIndent: 108
    default property alias rows: rowColumn.data

    spacing: 10

    FxText {
        objectName: "editSection"
        visible: text !== ""
        x: section.titleIndent
        style: Fx.derive(Fx.row, 11, Fx.dim)
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.6
        text: section.title
    }
    Column {
        id: rowColumn
        width: section.width
        spacing: section.spacing
    }
}
