import QtQuick
import Kestrand

// A field in which a preset or correction is named in place: it starts with its text selected,
// takes the focus after its first frame, and finishes once, on Enter or when it loses the focus,
// handing on the trimmed name (an empty one cancels). Escape cancels. A name the owner refuses
// (`onDone` gives false) leaves the field open for another try.
Rectangle {
    id: field

    property string initial: ""
    property string label: ""
    property var onDone: null   // function(name): false when the name was refused
    property var onCancel: null
    property bool finished: false
    readonly property alias text: input.text

    implicitHeight: 34
    radius: 7
    color: Eq.nearBlack
    border.width: 1
    border.color: Eq.violet

    function finish() {
        if (field.finished) return
        field.finished = true
        const name = input.text.trim()
        if (name === "") {
            if (typeof field.onCancel === "function") field.onCancel()
            return
        }
        const taken = typeof field.onDone === "function" ? field.onDone(name) : true
        if (taken === false) field.finished = false
    }

    TextInput {
        id: input
        objectName: "eqInlineNameInput"
        anchors.fill: parent
        anchors.leftMargin: 9
        anchors.rightMargin: 9
        verticalAlignment: TextInput.AlignVCenter
        text: field.initial
        maximumLength: 60
        clip: true
        selectByMouse: true
        font: Eq.font(13, 500)
        color: "white"
        selectionColor: Eq.violet
        cursorDelegate: Rectangle { width: 1.5; color: Eq.violet; visible: input.cursorVisible }
        Accessible.role: Accessible.EditableText
        Accessible.name: field.label
        Component.onCompleted: selectAll()
        onAccepted: field.finish()
        onActiveFocusChanged: if (!activeFocus && !field.finished && field.visible) field.finish()
        Keys.onEscapePressed: (event) => {
            field.finished = true
            if (typeof field.onCancel === "function") field.onCancel()
            event.accepted = true
        }
    }

    Timer {
        // After the first frame: a field shown by a press takes the focus once the press is over.
        interval: 0
        running: true
        onTriggered: if (field.visible && !field.finished) input.forceActiveFocus()
    }
}
