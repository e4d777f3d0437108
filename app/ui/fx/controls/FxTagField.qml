import QtQuick
import Kestrand

// Multi-valued tags (artists, genres, moods) as chips with a text input after the last chip.
// What is typed becomes chips at a separator, on Enter or Tab, on a picked suggestion and when
// the field loses focus; Backspace in an empty input removes the last chip. The field edits the
// text `value` the caller holds (the chips joined by the separator and a space).
FocusScope {
    id: field

    property alias value: tags.value
    property var suggestions: []
    property string hint: ""
    property string separator: ";"
    property bool tagStyle: false
    property bool cell: false
    property bool dense: false
    property var startText: undefined
    property var tapOutside: null
    readonly property alias model: tags
    readonly property alias input: input
    readonly property bool focused: input.activeFocus
    readonly property bool hasChips: tags.chips.length > 0
    // Whether a key was typed into the field since it was made.
    property bool typing: false

    readonly property real chipHeight: cell || dense ? 22 : 26
    readonly property real gap: dense ? 4 : 6
    readonly property real padTop: cell ? 0 : dense ? 4 : 8
    readonly property real padLeft: cell ? 0 : dense ? (hasChips ? 0 : 8) : (hasChips ? 8 : 15)
    readonly property real innerWidth: Math.max(0, width - padLeft - (cell ? 0 : padTop))

    // Types into the input as a key there would: "" is a Backspace (the last chip goes when the
    // input is empty).
    function typeIn(typed) {
        typing = true
        if (input.selectedText !== "") input.remove(input.selectionStart, input.selectionEnd)
        else if (typed === "" && input.cursorPosition > 0) input.remove(input.cursorPosition - 1, input.cursorPosition)
        else if (typed === "") { tags.key(Qt.Key_Backspace); return }
        if (typed !== "") input.insert(input.cursorPosition, typed)
        if (input.text !== tags.typed) tags.type(input.text)
    }

    implicitHeight: cell ? chipHeight : Math.max(dense ? 30 : 44, flow.implicitHeight + 2 * padTop)
    implicitWidth: 320

    FxTagFieldModel {
        id: tags
        separator: field.separator
        tagStyle: field.tagStyle
        cell: field.cell
        suggestions: field.suggestions
        startText: field.startText !== undefined ? String(field.startText) : ""
        hasStartText: field.startText !== undefined
        onStateChanged: {
            if (input.text !== typed) input.text = typed
            // In a sheet cell the row keeps its end, where the typing goes, in view once typing
            // began; until then it shows its first chip whole.
            if (field.cell && field.typing)
                Qt.callLater(() => scroller.contentX = Math.max(0, scroller.contentWidth - scroller.width))
        }
    }

    Rectangle {
        objectName: "tagFieldBox"
        visible: !field.cell
        anchors.fill: parent
        radius: field.dense ? 6 : 8
        color: field.dense ? Qt.rgba(Fx.text.r, Fx.text.g, Fx.text.b, 0.05) : Fx.panel
        border.width: field.dense ? 0 : 1
        border.color: field.focused ? Fx.sub : Fx.line
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
    }

    Flickable {
        id: scroller
        x: field.padLeft
        y: field.padTop
        width: field.innerWidth
        height: field.cell ? field.chipHeight : flow.implicitHeight
        contentWidth: field.cell ? cellRow.implicitWidth : width
        contentHeight: height
        interactive: field.cell
        clip: field.cell
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds

        Flow {
            id: flow
            visible: !field.cell
            width: scroller.width
            spacing: field.gap
            Repeater {
                model: field.cell ? [] : tags.chips
                delegate: chipComponent
            }
            Item {
                id: inputSlot
                width: field.inputWidth
                height: field.chipHeight
            }
        }
        Row {
            id: cellRow
            visible: field.cell
            spacing: 4
            Repeater {
                model: field.cell ? tags.chips : []
                delegate: chipComponent
            }
            Item {
                id: cellInputSlot
                width: field.inputWidth
                height: field.chipHeight
            }
        }
    }

    readonly property real typedWidth: Math.max(metrics.advanceWidth, input.text === "" ? hintMetrics.advanceWidth : 0)
    readonly property real inputWidth: hasChips
        ? Math.min(innerWidth, Math.max(cell ? 64 : 96, typedWidth + 16))
        : innerWidth

    TextMetrics {
        id: metrics
        font: input.font
        text: input.text
    }
    TextMetrics {
        id: hintMetrics
        font: hintText.font
        text: field.hasChips ? "" : field.hint
    }

    TextInput {
        id: input
        objectName: "tagFieldInput"
        readonly property Item slot: field.cell ? cellInputSlot : inputSlot
        parent: slot
        anchors.fill: parent
        verticalAlignment: TextInput.AlignVCenter
        font: Fx.derive(Fx.body, field.cell ? 13 : 13.5, Fx.text, 400).font
        color: Fx.text
        selectionColor: Fx.accent
        clip: true
        focus: true
        // In a sheet cell Tab is the sheet's (the next cell), not the focus chain's.
        activeFocusOnTab: !field.cell
        cursorDelegate: Rectangle { width: 1.5; color: Fx.accentSoft; visible: input.cursorVisible }
        onTextEdited: {
            field.typing = true
            tags.type(text)
        }
        onActiveFocusChanged: tags.focusChanged(activeFocus)
        Keys.onPressed: (event) => {
            field.typing = true
            if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                if (event.key === Qt.Key_Tab) tags.key(event.key)
                event.accepted = false
                return
            }
            event.accepted = tags.key(event.key)
        }
        Component.onCompleted: if (field.startText !== undefined) { text = tags.typed; cursorPosition = text.length }

        Text {
            id: hintText
            objectName: "tagFieldHint"
            readonly property var hintStyle: Fx.derive(Fx.body, 13, Fx.dim, 400)
            visible: input.text === "" && !field.hasChips && field.hint !== ""
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            font.family: hintStyle.font.family
            font.pixelSize: hintStyle.size
            font.weight: hintStyle.font.weight
            font.italic: true
            color: Fx.dim
            textFormat: Text.PlainText
            text: field.hint
            elide: Text.ElideRight
        }
    }

    Component {
        id: chipComponent
        Rectangle {
            id: chip
            required property string modelData
            required property int index
            objectName: "tagChip"
            property string text: modelData
            readonly property real leftPad: field.cell || field.dense ? 8 : 10
            readonly property real closeWidth: (field.cell ? 11 : 12) + 6
            // In a sheet cell a chip is at most as wide as the cell, so that it shows whole.
            readonly property real textRoom: (field.cell ? Math.min(160, field.innerWidth) : 240) - leftPad - 2 - closeWidth - 3
            height: field.chipHeight
            width: leftPad + chipText.width + 2 + closeWidth + 3
            radius: field.dense ? 5 : height / 2
            color: field.dense ? Fx.raisedHigh : Fx.raised
            border.width: field.dense ? 0 : 1
            border.color: Fx.line
            Row {
                id: chipRow
                x: chip.leftPad
                height: parent.height
                spacing: 2
                FxText {
                    id: chipText
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, chip.textRoom)
                    style: Fx.derive(Fx.body, field.cell ? 12 : 12.5, Fx.text, 400)
                    text: chip.modelData
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item {
                    id: closeBox
                    objectName: "tagChipRemove"
                    anchors.verticalCenter: parent.verticalCenter
                    width: chip.closeWidth
                    height: width
                    FxIcon {
                        anchors.centerIn: parent
                        width: field.cell ? 11 : 12
                        height: width
                        size: width
                        icon: "x"
                        color: Fx.dim
                    }
                    Tap { action: () => tags.removeChip(chip.index) }
                }
            }
        }
    }

    FxSuggestions {
        id: list
        field: field
        model: tags
        inputFocused: input.activeFocus
    }

    FxPressOutside {
        target: field
        alsoInside: list
        enabled: typeof field.tapOutside === "function"
        onPressedOutside: field.tapOutside()
    }
}
