import QtQuick
import Kestrand

// A row of a dialog group: its label and description, and an optional control at its right.
Item {
    id: row

    property string label: ""
    property string desc: ""
    property Component control: null
    property real rightInset: 12

    implicitWidth: 400
    implicitHeight: Math.max(60, Math.max(texts.height, controlBox.height) + 20)

    Column {
        id: texts
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - 16 - row.rightInset - (controlBox.item ? controlBox.width + 16 : 0)
        spacing: 2
        FxText {
            width: parent.width
            style: Fx.derive(Fx.body, 14, "#EFEDF3")
            lineHeight: 20
            text: row.label
            wrapMode: Text.Wrap
        }
        FxText {
            visible: row.desc !== ""
            width: parent.width
            style: Fx.derive(Fx.row, 13, "#8C8995")
            lineHeight: 18
            text: row.desc
            wrapMode: Text.Wrap
        }
    }
    Loader {
        id: controlBox
        anchors.right: parent.right
        anchors.rightMargin: row.rightInset
        anchors.verticalCenter: parent.verticalCenter
        active: row.control !== null
        sourceComponent: row.control
    }
}
