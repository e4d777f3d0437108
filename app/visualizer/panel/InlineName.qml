import QtQuick
import Kestrand

// The small box that stands in for a favourites folder's name while it is named: the old name
// selected at first, at most 120 characters; Enter or a click elsewhere keeps the text, Escape
// cancels, and being removed keeps what was typed. It reports once, to the card.
Rectangle {
    id: box
    objectName: "inlineName"

    property alias card: nameState.card
    property alias folderId: nameState.folderId
    property string initialText: ""
    property var style: Fx.row
    property real maxWidth: 10000
    readonly property alias input: field

    // Moved 4 to the left, so that its text stands where the plain name stood.
    x: -4
    implicitWidth: Math.min(field.contentWidth + 7, maxWidth + 4)
    implicitHeight: field.implicitHeight + 2
    radius: 3
    color: "#0F0E12"
    border.width: 1
    border.color: "#7C4DFF"

    InlineNameState {
        id: nameState
        text: field.text
    }

    TextInput {
        id: field
        objectName: "inlineNameField"
        x: 3
        y: 1
        width: box.width - 6
        text: box.initialText
        font: box.style.font
        color: "#EFEDF3"
        selectionColor: Qt.rgba(0x7C / 255, 0x4D / 255, 1, 0.55)
        selectedTextColor: "#EFEDF3"
        cursorDelegate: Rectangle { width: 1; color: "#EFEDF3" }
        maximumLength: nameState.maxLength
        clip: true
        selectByMouse: true
        Keys.onReturnPressed: nameState.finish(field.text)
        Keys.onEnterPressed: nameState.finish(field.text)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier) {
                event.accepted = true
                nameState.finish(null)
            }
        }
        onActiveFocusChanged: if (!activeFocus && focusTaken) nameState.finish(field.text)
        property bool focusTaken: false
        Component.onCompleted: field.selectAll()
    }

    // A press anywhere else keeps what was typed.
    FxPressOutside {
        target: box
        enabled: !nameState.done
        onPressedOutside: nameState.finish(field.text)
    }

    // After the first frame, when still shown and not done: take the keyboard focus.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (nameState.done) return
            field.forceActiveFocus()
            field.focusTaken = field.activeFocus
            field.selectAll()
        }
    }
}
