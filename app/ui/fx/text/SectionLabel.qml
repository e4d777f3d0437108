import QtQuick
import Kestrand

// A section's label across the full width.
Item {
    property string text: ""
    implicitHeight: label.implicitHeight + 16 + 6
    FxLabel {
        id: label
        x: 16
        y: 16
        width: parent.width - 16 - 8
        label: parent.text
        elide: Text.ElideRight
    }
}
