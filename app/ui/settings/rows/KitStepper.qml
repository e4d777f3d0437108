import QtQuick
import Kestrand

// The number control of a number row: lower and raise buttons around the value and its unit.
// Typing changes only the text; Enter or leaving the field commits it, snapped to the row's step
// and clamped to its limits, and text that is no number brings the shown value back. A value
// changed elsewhere shows unless the user is typing.
Rectangle {
    id: stepper

    required property SettingRowModel row
    property real value: 0
    property var onChanged: null

    property string editText: row ? row.format(value) : ""

    function setValue(x) {
        const next = stepper.row.snap(x)
        editText = stepper.row.format(next)
        if (typeof stepper.onChanged === "function") stepper.onChanged(next)
    }
    function commit() {
        const next = stepper.row.commitText(field.text)
        if (next === undefined) {
            editText = stepper.row.format(stepper.value)
            field.text = editText
            return
        }
        editText = stepper.row.format(next)
        field.text = editText
        if (next !== stepper.value && typeof stepper.onChanged === "function") stepper.onChanged(next)
    }

    onValueChanged: if (row && !field.activeFocus) { editText = row.format(value); field.text = editText }

    implicitWidth: 168
    implicitHeight: 34
    radius: 8
    color: "#121217"
    border.width: 1
    border.color: field.activeFocus ? Kit.accent : Kit.fieldBorder
    Behavior on border.color { ColorAnimation { duration: 150 } }

    KitStepperButton {
        objectName: "kitStepperLower"
        x: 1
        y: 1
        icon: "chevronLeft"
        label: "Lower " + stepper.row.label
        onTap: stepper.value > stepper.row.minimum ? () => stepper.setValue(stepper.value - stepper.row.step) : null
    }
    Row {
        anchors.centerIn: parent
        spacing: 4
        TextInput {
            id: field
            objectName: "kitStepperField"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(8, contentWidth + 2)
            horizontalAlignment: TextInput.AlignRight
            font: Kit.style({ size: 13, tabular: true }).font
            color: Kit.text
            selectionColor: "#557C5CFF"
            selectByMouse: true
            cursorDelegate: Rectangle { width: 1.5; color: Kit.accent; visible: field.cursorVisible }
            text: stepper.editText
            Accessible.name: stepper.row.label
            onAccepted: stepper.commit()
            onActiveFocusChanged: if (!activeFocus) stepper.commit()
        }
        FxText {
            objectName: "kitStepperUnit"
            visible: stepper.row.unit !== ""
            anchors.verticalCenter: parent.verticalCenter
            style: Kit.style({ size: 12, color: Kit.dim })
            text: stepper.row.unit
        }
    }
    KitStepperButton {
        objectName: "kitStepperRaise"
        x: parent.width - width - 1
        y: 1
        icon: "chevronRight"
        label: "Raise " + stepper.row.label
        onTap: stepper.value < stepper.row.maximum ? () => stepper.setValue(stepper.value + stepper.row.step) : null
    }
}
