import QtQuick
import Kestrand

// A hint of the palette's footer: its key caps side by side, then what they do.
Row {
    id: hint
    property var keys: []
    property string label: ""
    spacing: 6
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Repeater {
            model: hint.keys.length
            FxKbd {
                required property int index
                keys: hint.keys[index] ?? ""
            }
        }
    }
    FxText {
        objectName: "hintLabel"
        anchors.verticalCenter: parent.verticalCenter
        style: Fx.derive(Fx.row, 11.5, Fx.dim)
        text: hint.label
    }
}
