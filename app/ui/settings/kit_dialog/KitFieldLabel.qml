import QtQuick
import Kestrand

// A form field's label, and an optional note at its right, on one baseline.
Item {
    id: fieldLabel

    property string label: ""
    property string note: ""

    implicitWidth: 400
    implicitHeight: Math.max(labelText.height, noteText.visible ? noteText.height : 0)

    FxText {
        id: labelText
        objectName: "kitFieldLabel"
        width: parent.width - (noteText.visible ? noteText.implicitWidth + 12 : 0)
        style: Fx.derive(Fx.cardTitle, 13, "#EFEDF3")
        lineHeight: 18
        text: fieldLabel.label
        elide: Text.ElideRight
    }
    FxText {
        id: noteText
        visible: fieldLabel.note !== ""
        anchors.right: parent.right
        anchors.baseline: labelText.baseline
        style: Fx.derive(Fx.row, 12, "#8C8995")
        lineHeight: 18
        text: fieldLabel.note
    }
}
