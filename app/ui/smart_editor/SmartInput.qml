import QtQuick
import Kestrand

// The one look of the editor's inputs: filled, outlined, the accent line while focused, the hint
// while empty and an optional unit word at the right end. `edited` gets the text the user typed.
Rectangle {
    id: box

    property alias input: field
    property string text: ""
    property string hint: ""
    property string suffix: ""
    property bool numbers: false
    property bool inRow: false
    property var edited: null
    property string inputName: ""
    // Takes a key before the input does: true when it was used.
    property var keyFilter: null
    property var focusMoved: null

    height: 40
    radius: inRow ? 8 : 9
    color: Fx.raised
    border.width: 1
    border.color: field.activeFocus ? Fx.accent : Fx.line

    TextInput {
        id: field
        objectName: box.inputName
        x: box.inRow ? 10 : 12
        width: box.width - x - (unit.visible ? unit.width + 18 : 12)
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        color: Fx.text
        font: Fx.row.font
        selectionColor: Fx.accentSoft
        selectByMouse: true
        activeFocusOnTab: true
        inputMethodHints: box.numbers ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
        text: box.text
        onTextEdited: if (box.edited) box.edited(text)
        onActiveFocusChanged: if (box.focusMoved) box.focusMoved(activeFocus)
        Keys.onPressed: (event) => { if (box.keyFilter && box.keyFilter(event.key)) event.accepted = true }
        // A long text shows from its start until it is edited.
        Component.onCompleted: cursorPosition = 0
    }
    FxText {
        visible: field.text === ""
        x: field.x
        width: field.width
        anchors.verticalCenter: parent.verticalCenter
        style: Fx.derive(Fx.row, 13, Fx.dim)
        text: box.hint
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    FxText {
        id: unit
        visible: text !== ""
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        style: Fx.derive(Fx.row, 12, Fx.dim)
        text: box.suffix
    }
}
