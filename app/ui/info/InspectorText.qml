import QtQuick
import Kestrand

// A text field of the inspector, edited in place. Outside edit mode it shows its value face: the
// text trimmed (names as "A  ·  B" for a tags field), or the hint in the muted colour; a double
// click, or Enter while the face has the keyboard focus, opens it for editing. In edit mode the
// text is edited as it stands: Escape puts back what it held when the edit began, Enter (Ctrl+Enter
// in a multi-line field) ends the edit, Tab and Shift+Tab go on to the next or the previous field,
// and leaving the field keeps what was typed. One field at a time is in edit mode (the editor's
// InspectorEditing).
Item {
    id: field

    property MetadataEditorModel model: null
    property var entry: ({})
    readonly property string key: entry.key || ""
    readonly property bool mono: entry.mono === true
    readonly property bool multiline: entry.multiline === true
    readonly property bool tags: entry.tags === true
    readonly property InspectorEditing editing: model ? model.editing : null
    readonly property bool editingNow: editing !== null && editing.current === key && key !== ""
    readonly property bool openable: model !== null && !model.saving
    readonly property string value: model ? model.textOf(key, model.revision) : ""
    readonly property var look: mono ? Fx.monoAt(13, Fx.text) : Fx.derive(Fx.row, 13.5, Fx.text)
    readonly property Item input: tags ? tagField.input : multiline ? area : line
    property string savedText: ""
    property bool focusedItself: false

    implicitHeight: editingNow ? box.height : face.height

    function open() { if (openable && editing) editing.begin(key) }
    function shownText() {
        const trimmed = value.trim()
        if (!tags) return multiline ? trimmed : trimmed.replace(/\s*[\r\n]+\s*/g, " ")
        return value.split(";").map(s => s.trim()).filter(s => s !== "").join("  ·  ")
    }
    function keyInEdit(event) {
        // Outside edit mode (ended by a save or a page change) keys go on to the dialog.
        if (!editing || !editingNow) return
        if (event.key === Qt.Key_Escape) {
            if (field.model) field.model.setText(field.key, field.savedText)
            field.input.deselect()
            editing.end(key, true)
            event.accepted = true
        } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            editing.move(key, event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier))
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (!multiline || (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))) {
                editing.end(key, true)
                event.accepted = true
            }
        }
    }

    onEditingNowChanged: {
        if (editingNow) {
            savedText = value
            const selecting = !focusedItself
            focusedItself = false
            Qt.callLater(() => {
                if (!field.editingNow) return
                field.input.forceActiveFocus()
                if (selecting) field.input.selectAll()
            })
        } else if (editing && editing.takeRefocus(key)) {
            Qt.callLater(() => face.forceActiveFocus())
        } else if (input.activeFocus) {
            // Typing must not go on into a box that is no longer shown: the field's face keeps
            // the focus in its place.
            Qt.callLater(() => { if (!field.editingNow && field.boxHoldsFocus()) face.forceActiveFocus() })
        }
    }
    // The box holds the keyboard, or held it when a save disabled its input: the focus then waits
    // in the scope around the field and would come back to the input (and open it) once enabled.
    function boxHoldsFocus() {
        if (input.activeFocus) return true
        const focused = field.Window.activeFocusItem
        for (let at = field.parent; at; at = at.parent)
            if (at === focused) return true
        return false
    }

    // The value face.
    Rectangle {
        id: face
        objectName: "editFace_" + field.key
        visible: !field.editingNow
        z: 1
        width: field.width
        height: Math.max(30, faceText.implicitHeight + 10)
        radius: 6
        color: faceHover.hovered && field.openable ? Qt.rgba(Fx.text.r, Fx.text.g, Fx.text.b, 0.05) : "transparent"
        border.width: face.activeFocus && field.openable ? 1.5 : 0
        border.color: Fx.accent
        activeFocusOnTab: field.openable
        Behavior on color { ColorAnimation { duration: 120 } }
        Accessible.role: field.openable ? Accessible.Button : Accessible.StaticText
        Accessible.name: (field.entry.label || "") + ", " + (faceText.placeholder ? field.entry.hint || "" : faceText.text)
        Accessible.onPressAction: field.open()
        Keys.onPressed: (event) => {
            if (field.openable && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
                field.open()
                event.accepted = true
            }
        }
        FxText {
            id: faceText
            objectName: "editFaceText"
            readonly property bool placeholder: field.shownText() === ""
            x: 8
            width: parent.width - 16
            y: field.multiline ? 5 : (parent.height - height) / 2
            style: placeholder ? Fx.derive(Fx.row, 13.5, Fx.dim) : field.look
            text: placeholder ? field.entry.hint || "" : field.shownText()
            wrapMode: field.multiline || field.tags ? Text.Wrap : Text.NoWrap
            maximumLineCount: field.multiline ? 8 : field.tags ? 2 : 1
            elide: Text.ElideRight
        }
        HoverHandler { id: faceHover }
        MouseArea {
            anchors.fill: parent
            enabled: field.openable
            onDoubleClicked: field.open()
        }
    }

    // The edit box: the input over the tinted box, present also outside edit mode so that focus
    // given to it opens the field.
    Rectangle {
        id: box
        width: field.width
        height: field.tags ? tagField.implicitHeight
                           : Math.max(30, (field.multiline ? area.contentHeight : line.implicitHeight) + 12)
        opacity: field.editingNow ? 1 : 0
        radius: 6
        color: Qt.rgba(Fx.text.r, Fx.text.g, Fx.text.b, 0.05)
        // Keys the tag field leaves (Escape, Tab, Enter with nothing typed) come up to here.
        Keys.onPressed: (event) => { if (field.tags) field.keyInEdit(event) }
        FxTagField {
            id: tagField
            visible: field.tags
            width: parent.width
            dense: true
            tagStyle: field.entry.key === "genres" || field.entry.key === "moods"
            suggestions: !field.model ? [] : field.entry.key === "genres" ? field.model.knownGenres
                       : field.entry.key === "moods" ? field.model.knownMoods : field.model.knownArtists
            hint: "Type a name"
            separator: ";"
            enabled: field.openable
            value: field.value
            onValueChanged: if (field.tags && field.model && value !== field.value) field.model.setText(field.key, value)
            input.objectName: field.tags ? "editInput_" + field.key : ""
            // Tab and Shift+Tab move along the editor's order (below), not the focus chain.
            input.activeFocusOnTab: false
        }
        Connections {
            target: tagField.input
            enabled: field.tags
            function onActiveFocusChanged() { field.focusChanged(tagField.input.activeFocus) }
        }
        TextInput {
            id: line
            objectName: field.multiline || field.tags ? "" : "editInput_" + field.key
            visible: !field.multiline && !field.tags
            x: 8
            width: parent.width - 16
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            color: Fx.text
            font: field.look.font
            selectionColor: Fx.accentSoft
            selectByMouse: true
            enabled: field.openable
            inputMethodHints: field.mono ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
            text: field.value
            onTextChanged: if (field.model && text !== field.value) field.model.setText(field.key, text)
            onActiveFocusChanged: field.focusChanged(activeFocus)
            Keys.onPressed: (event) => field.keyInEdit(event)
            Component.onCompleted: cursorPosition = 0
        }
        TextEdit {
            id: area
            objectName: field.multiline ? "editInput_" + field.key : ""
            visible: field.multiline
            x: 8
            y: 6
            width: parent.width - 16
            height: Math.min(contentHeight, 8 * 20)
            clip: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            color: Fx.text
            font: field.look.font
            selectionColor: Fx.accentSoft
            selectByMouse: true
            enabled: field.openable
            text: field.value
            onTextChanged: if (field.model && text !== field.value) field.model.setText(field.key, text)
            onActiveFocusChanged: field.focusChanged(activeFocus)
            Keys.onPressed: (event) => field.keyInEdit(event)
        }
    }

    function focusChanged(focused) {
        if (!editing) return
        if (focused && !editingNow) {
            focusedItself = true
            editing.begin(key)
        } else if (!focused && editingNow) {
            editing.end(key, false)
        }
    }
}
