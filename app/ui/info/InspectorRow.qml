import QtQuick
import Kestrand

// One row of an inspector: the label in a column 96 wide, right-aligned and muted, after the
// change dot while the value differs from the item's; then, 12 further, the value control (the
// row's children) and the note under it.
Item {
    id: row

    property string label: ""
    property bool changed: false
    property var revert: null    // function, or null: the dot only says the value changed
    property string revertTip: ""
    property string note: ""
    property bool noteAccent: false
    default property alias control: valueBox.data

    implicitHeight: Math.max(34, value.height)

    Row {
        id: labelColumn
        width: 96
        height: 34
        layoutDirection: Qt.RightToLeft
        spacing: 4
        FxText {
            objectName: "editLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, labelColumn.width - (dot.visible ? dot.width + labelColumn.spacing : 0))
            style: Fx.derive(Fx.row, 12, Fx.dim)
            text: row.label
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item {
            id: dot
            objectName: "editChangeDot"
            visible: row.changed
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            Accessible.role: row.revert ? Accessible.Button : Accessible.StaticText
            Accessible.name: row.revert ? "Revert " + row.label : row.label + " changed"
            Accessible.onPressAction: if (row.revert) row.revert()
            Rectangle {
                anchors.centerIn: parent
                width: 6; height: 6; radius: 3
                color: Fx.accent
            }
            Tap { action: row.revert }
            FxTip { message: row.revertTip; side: "top" }
        }
    }

    Column {
        id: value
        x: labelColumn.width + 12
        width: row.width - x
        spacing: 2
        Item {
            id: valueBox
            width: parent.width
            height: Math.max(30, childrenRect.height)
        }
        FxText {
            objectName: "editNote"
            visible: row.note !== ""
            width: parent.width
            style: Fx.derive(Fx.row, 11.5, row.noteAccent ? Fx.accent : Fx.dim)
            text: row.note
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
