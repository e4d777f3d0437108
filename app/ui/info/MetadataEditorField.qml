import QtQuick
import Kestrand

// One text row of the metadata editor: its label, the text as typed (marked while it differs
// from what the item holds), the hint while empty and the note under it.
Item {
    id: row

    property MetadataEditorModel model: null
    property var entry: ({})
    readonly property string key: entry.key || ""
    readonly property bool changed: model ? model.changedOf(key, model.revision) : false
    readonly property string note: model ? model.noteOf(key, model.revision) : ""

    implicitHeight: column.height
    function focusField() { input.forceActiveFocus() }

    Column {
        id: column
        width: row.width
        spacing: 4
        Row {
            spacing: 6
            FxText {
                objectName: "editLabel"
                style: Fx.derive(Fx.row, 11.5, row.changed ? Fx.accent : Fx.sub)
                text: row.entry.label || ""
            }
            Rectangle {
                visible: row.changed
                anchors.verticalCenter: parent.verticalCenter
                width: 5; height: 5; radius: 2.5
                color: Fx.accent
            }
        }
        Rectangle {
            width: row.width
            height: 32
            radius: 8
            color: Fx.raised
            border.width: 1
            border.color: input.activeFocus ? Fx.accent : Fx.line
            TextInput {
                id: input
                objectName: "editInput_" + row.key
                x: 10
                width: parent.width - 20
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                color: Fx.text
                font: Fx.row.font
                selectionColor: Fx.accentSoft
                selectByMouse: true
                activeFocusOnTab: true
                enabled: row.model && !row.model.saving
                text: row.model ? row.model.textOf(row.key, row.model.revision) : ""
                onTextChanged: if (row.model) row.model.setText(row.key, text)
                // A long text shows from its start until it is edited.
                Component.onCompleted: cursorPosition = 0
            }
            FxText {
                visible: input.text === "" && !input.activeFocus
                x: 10
                width: parent.width - 20
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.derive(Fx.row, 13, Fx.dim)
                text: row.entry.hint || ""
                elide: Text.ElideRight
            }
        }
        FxText {
            objectName: "editNote"
            visible: text !== ""
            width: row.width
            style: Fx.derive(Fx.row, 11, Fx.dim)
            text: row.note
            elide: Text.ElideRight
        }
    }
}
