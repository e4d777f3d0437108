import QtQuick
import Kestrand

// A one-line text field with a floating label: the label sits in the field while it is empty and
// unfocused, and small above the text otherwise. Enter submits the text.
Item {
    id: field

    property string label: "Name"
    property alias text: input.text
    signal submitted(string text)

    implicitWidth: 360
    implicitHeight: 48

    function focusField() { input.forceActiveFocus() }

    readonly property bool raised: input.activeFocus || input.text !== ""

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Fx.raised
        border.width: 1
        border.color: input.activeFocus ? Fx.accent : Fx.line
    }
    FxText {
        objectName: "fieldLabel"
        x: 12
        y: field.raised ? 6 : (field.height - height) / 2
        style: Fx.derive(Fx.row, field.raised ? 11 : 13.5, Fx.sub)
        text: field.label
    }
    TextInput {
        id: input
        objectName: "nameInput"
        activeFocusOnTab: true
        x: 12
        y: 22
        width: field.width - 24
        height: 20
        clip: true
        color: Fx.text
        font: Fx.row.font
        selectionColor: Fx.accentSoft
        selectByMouse: true
        focus: true
        onAccepted: field.submitted(text)
    }
}
