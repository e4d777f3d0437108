import QtQuick
import Kestrand

// A text input in the kit's field box: one line (Enter submits) or several (Enter starts a new
// line), an optional leading icon, an optional fused button at the right of a one-line input,
// a hidden text for secrets, a length limit without a counter. The box's border and its outer
// ring follow the focus. The text lives in `text`; `onChanged` hears every edit. Typing never
// writes `text` over, so a caller's binding of it stays: when what it is bound to changes (a
// search cleared elsewhere), the field shows that.
Rectangle {
    id: input

    // The one-line field holds the text: typing into it keeps a binding on it.
    property alias text: line.text
    property string hint: ""
    property bool inputEnabled: true
    property bool autofocus: false
    property var onSubmitted: null
    property var onChanged: null
    property string label: ""
    property bool mono: false
    property int minLines: 1
    property int maxLines: 1
    property int maxLength: -1
    property bool obscure: false
    property real inputHeight: 36
    property string icon: ""
    property real fontSize: 13
    property string fieldName: "kitInputField"
    property var addon: null // { label, onTap, key (its object name, optional) }

    readonly property bool single: maxLines === 1
    readonly property bool large: inputHeight >= 44
    readonly property bool withAddon: single && addon !== null && addon !== undefined
    readonly property bool withIcon: icon !== "" && !withAddon
    readonly property var textStyle: mono ? Kit.style({ size: fontSize, mono: true, tracking: 0.04 })
                                          : Kit.style({ size: fontSize, height: 1.45 })
    readonly property Item field: single ? line : lines
    readonly property bool hasFocus: field.activeFocus
    readonly property real sideInset: withAddon ? 12 : large ? 14 : 12
    readonly property real lineHeight: textStyle.lineHeight

    function forceFocus() { field.forceActiveFocus(Qt.OtherFocusReason) }

    implicitWidth: 240
    implicitHeight: single ? inputHeight
                           : Math.max(minLines, Math.min(maxLines, lines.lineCount)) * lineHeight + 20
    radius: large ? 12 : 9
    color: Kit.field
    border.width: 1
    border.color: hasFocus ? Kit.accent : Kit.fieldBorder
    clip: withAddon
    Behavior on border.color { ColorAnimation { duration: 120 } }

    // The outer ring while focused.
    Rectangle {
        visible: input.hasFocus
        x: -3
        y: -3
        width: parent.width + 6
        height: parent.height + 6
        radius: input.radius + 3
        color: "transparent"
        border.width: 3
        border.color: "#337C5CFF"
    }

    FxIcon {
        visible: input.withIcon
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        size: 16
        icon: input.icon
        color: Kit.dim
        strokeWidth: 1.75
    }

    TextInput {
        id: line
        objectName: input.single ? input.fieldName : ""
        visible: input.single
        enabled: input.inputEnabled && input.single
        activeFocusOnTab: true
        x: input.withIcon ? 12 + 16 + 12 : input.sideInset
        width: parent.width - x - input.sideInset - (input.withAddon ? addonButton.width : 0)
        height: parent.height
        verticalAlignment: TextInput.AlignVCenter
        font: input.textStyle.font
        color: input.textStyle.colour
        selectionColor: "#557C5CFF"
        selectByMouse: true
        cursorDelegate: Rectangle { width: 1.5; color: Kit.accent; visible: line.cursorVisible }
        clip: true
        echoMode: input.obscure ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        maximumLength: input.maxLength > 0 ? input.maxLength : 32767
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | (input.obscure ? Qt.ImhSensitiveData : 0)
        Accessible.name: input.label
        onTextEdited: if (input.single && typeof input.onChanged === "function") input.onChanged(text)
        onAccepted: if (typeof input.onSubmitted === "function") input.onSubmitted(text)
    }

    TextEdit {
        id: lines
        objectName: input.single ? "" : input.fieldName
        visible: !input.single
        enabled: input.inputEnabled && !input.single
        x: input.withIcon ? 12 + 16 + 12 : input.sideInset
        y: 10
        width: parent.width - x - input.sideInset
        height: parent.height - 20
        font: input.textStyle.font
        color: input.textStyle.colour
        selectionColor: "#557C5CFF"
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        cursorDelegate: Rectangle { width: 1.5; color: Kit.accent; visible: lines.cursorVisible }
        Accessible.name: input.label
        property bool passing: false
        Component.onCompleted: if (!input.single) text = line.text
        onTextChanged: {
            if (input.single || text === line.text) return
            let value = text
            if (input.maxLength > 0 && value.length > input.maxLength) {
                value = value.substring(0, input.maxLength)
                lines.text = value
            }
            // Into the one-line field the way an edit goes there, which keeps a binding on it.
            passing = true
            line.remove(0, line.length)
            line.insert(0, value)
            passing = false
            if (typeof input.onChanged === "function") input.onChanged(value)
        }
        Connections {
            target: line
            enabled: !input.single
            function onTextChanged() { if (!lines.passing && lines.text !== line.text) lines.text = line.text }
        }
    }

    FxText {
        objectName: "kitInputHint"
        visible: input.field.text.length === 0 && input.hint !== ""
        x: input.field.x
        y: input.single ? 0 : 10
        width: input.field.width
        height: input.single ? parent.height : input.lineHeight
        style: input.textStyle
        color: Kit.placeholder
        text: input.hint
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    KitInputAddon {
        id: addonButton
        objectName: input.withAddon && input.addon.key ? input.addon.key : ""
        visible: input.withAddon
        anchors.right: parent.right
        height: parent.height
        text: input.withAddon ? input.addon.label : ""
        onTap: input.withAddon && typeof input.addon.onTap === "function" ? input.addon.onTap : null
    }

    Component.onCompleted: if (autofocus) forceFocus()
}
