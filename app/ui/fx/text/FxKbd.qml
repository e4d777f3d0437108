import QtQuick
import Kestrand

// Key caps of a key combination ("Ctrl+Shift+P"): one cap per key name, 4 px apart.
Row {
    id: kbd
    property string keys: ""
    spacing: 4
    Repeater {
        model: FxKit.keyCaps(kbd.keys)
        Rectangle {
            objectName: "keyCap"
            height: 20
            width: Math.max(20, cap.implicitWidth + 8)
            radius: 4
            color: Fx.raisedHigh
            Text {
                id: cap
                anchors.centerIn: parent
                text: modelData
                textFormat: Text.PlainText
                font: Fx.derive(Fx.row, 12, undefined, 500).font
                color: Fx.sub
                lineHeightMode: Text.FixedHeight
                lineHeight: 12
            }
        }
    }
}
