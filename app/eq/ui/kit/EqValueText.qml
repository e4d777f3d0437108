import QtQuick
import Kestrand

// A number shown as text that is edited in place: a double click, Enter or F2 on the focused
// value starts editing with all of it selected; every number typed applies at once, Enter keeps
// it, Escape puts back the value from before editing, and leaving the field keeps what was typed.
Item {
    id: valueText

    property string text: ""
    property real value: 0
    property var onChanged: null // function(number)
    property string label: ""
    property string unit: ""
    property bool unitInline: false
    property real size: 13
    property real editSize: 0 // 0: the display's size
    property real editWidth: 60
    property real padding: 6
    property color color: Eq.nearWhite
    property color fill: "transparent"
    property bool hz: false
    property string editText: ""
    property string tip: ""

    readonly property bool editing: state.editing
    readonly property real cornerRadius: height > 22 ? 6 : 5
    readonly property alias display: display
    readonly property alias field: field

    implicitHeight: 28
    implicitWidth: state.editing ? editWidth : shown.implicitWidth + 2 * padding

    QtObject {
        id: state
        property bool editing: false
        property var remembered: undefined
    }

    function startEditing() {
        state.remembered = valueText.value
        field.text = valueText.editText !== "" ? valueText.editText : valueText.text
        field.selectAll()
        state.editing = true
        Qt.callLater(() => { if (state.editing) field.forceActiveFocus() })
    }
    function done(refocus) {
        if (!state.editing) return
        state.editing = false
        state.remembered = undefined
        if (refocus) Qt.callLater(() => display.forceActiveFocus())
    }
    function deliver(number) { if (typeof valueText.onChanged === "function") valueText.onChanged(number) }

    EqPress {
        id: display
        objectName: "eqValueDisplay"
        anchors.fill: parent
        visible: !state.editing
        radius: 6
        inset: 0
        label: valueText.label
        tip: valueText.tip
        focusable: true
        cursor: Qt.ArrowCursor
        onPress: () => display.forceActiveFocus()
        onDoubleTap: () => { display.forceActiveFocus(); valueText.startEditing() }
        onKey: (event) => {
            if ((event.key === Qt.Key_Return && !(event.modifiers & Qt.KeypadModifier)) || event.key === Qt.Key_F2) {
                if (!event.isAutoRepeat) valueText.startEditing()
                return true
            }
            return false
        }

        Rectangle {
            anchors.fill: parent
            radius: valueText.cornerRadius
            color: valueText.fill
        }
        Row {
            id: shown
            anchors.centerIn: parent
            spacing: valueText.unitInline ? 0 : 4
            Text {
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
                text: valueText.text + (valueText.unitInline && valueText.unit !== "" ? " " + valueText.unit : "")
                textFormat: Text.PlainText
                font: Eq.font(valueText.size, 500, true)
                color: valueText.color
            }
            Text {
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
                visible: !valueText.unitInline && valueText.unit !== ""
                text: valueText.unit
                textFormat: Text.PlainText
                font: Eq.font(11.5, 500, true)
                color: Eq.mutedGrey
            }
        }
    }

    Rectangle {
        objectName: "eqValueEditor"
        visible: state.editing
        anchors.centerIn: parent
        width: valueText.editWidth
        height: parent.height
        radius: valueText.cornerRadius
        color: Eq.plot
        border.width: 1
        border.color: Eq.lightViolet

        TextInput {
            id: field
            objectName: "eqValueField"
            anchors.fill: parent
            anchors.leftMargin: valueText.padding - 1
            anchors.rightMargin: valueText.padding - 1
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            selectByMouse: true
            font: Eq.font(valueText.editSize > 0 ? valueText.editSize : valueText.size, 500, true)
            color: "white"
            selectionColor: Eq.violet
            Accessible.role: Accessible.EditableText
            Accessible.name: valueText.label
            onTextEdited: {
                const number = Eq.parseNumber(field.text, valueText.hz)
                if (number !== undefined) valueText.deliver(number)
            }
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    valueText.done(true)
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape) {
                    if (state.remembered !== undefined) valueText.deliver(state.remembered)
                    valueText.done(true)
                    event.accepted = true
                }
            }
            onActiveFocusChanged: if (!activeFocus && state.editing) valueText.done(false)
        }
    }
}
