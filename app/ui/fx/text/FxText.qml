import QtQuick
import Kestrand

// A text in one style of the type scale. Outside texts are plain text, never markup.
Text {
    property var style: Fx.row
    font: style.font
    color: style.colour
    lineHeightMode: Text.FixedHeight
    lineHeight: style.lineHeight
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
}
