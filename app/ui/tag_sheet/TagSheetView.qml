import QtQuick
import QtQuick.Controls
import Kestrand

// The tag sheet over its view model: the grid (header, rows of cells, the caret cell's editor),
// the find bar, the status line and the footer's "Cancel" and primary buttons. Every rule of what
// is shown lives in the view model; this file lays it out and passes presses and keys on.
Item {
    id: view
    objectName: "tagSheet"

    property TagSheetViewModel sheet: null
    readonly property int revision: sheet ? sheet.revision : 0

    Connections {
        target: view.sheet
        // The cell editors sit inside the grid's scope: the one that held the keys lets go first.
        function onFocusGrid() {
            if (view.editor) view.editor.focus = false
            grid.forceActiveFocus()
        }
        // At once when the editor is there, so that the next key already reaches it.
        function onFocusEditor() {
            if (view.editor && view.editor.visible) view.editor.forceActiveFocus()
            else Qt.callLater(() => { if (view.editor && view.editor.visible) view.editor.forceActiveFocus() })
        }
        function onFocusFind(seed) {
            if (seed !== "") findBox.text = seed
            Qt.callLater(() => { findBox.forceActiveFocus(); findBox.selectAll() })
        }
        function onChanged() { Qt.callLater(view.reveal) }
    }

    // A key that reached the grid during an edit: its text, or a Backspace, goes into the editor,
    // which takes the keyboard for the keys after it.
    function typeIntoEditor(event) {
        if (!editor || !editor.visible) return false
        // A command key passes; Ctrl+Alt (AltGr) types.
        const command = (event.modifiers & Qt.MetaModifier) ||
                        ((event.modifiers & Qt.ControlModifier) && !(event.modifiers & Qt.AltModifier))
        if (command) return false
        const erase = event.key === Qt.Key_Backspace
        if (!erase && (event.text === "" || event.text < " " || event.text === "\u007f")) return false
        editor.forceActiveFocus()
        editor.typeIn(erase ? "" : event.text)
        return true
    }

    function columnsMenu(item, position, column) {
        if (!sheet) return
        const entries = sheet.columnsMenu(column, view)
        if (!entries || entries.length === 0) return
        FxMenuHost.show(item, item.mapToItem(null, position.x, position.y), entries, { minWidth: 200 })
    }

    function cellMenu(item, position, row, column) {
        if (!sheet) return
        const entries = sheet.cellMenu(row, column, view)
        if (!entries || entries.length === 0) return
        FxMenuHost.show(item, item.mapToItem(null, position.x, position.y), entries, { minWidth: 200 })
    }

    // Brings the caret cell into view without animation: a cell cut off at the left starts just
    // past the row numbers, one cut off at the right ends at the view's right edge.
    function reveal() {
        if (!sheet || sheet.rowCount === 0) return
        rows.contentY = sheet.revealed(rows.contentY, rows.height, sheet.caretRow * 38, 38, 0,
                                   rows.contentHeight - rows.height)
        const span = sheet.columnSpan(sheet.caretColumn)
        if (span.length === 2)
            sideways.contentX = sheet.revealed(sideways.contentX, sideways.width, span[0], span[1], 44,
                                                sideways.contentWidth - sideways.width)
    }

    Column {
        anchors.fill: parent

        Flickable {
            id: sideways
            width: parent.width
            height: parent.height - footer.height - 1
            contentWidth: view.sheet ? view.sheet.contentWidth : width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width + 0.5
            clip: true
            onWidthChanged: if (view.sheet) view.sheet.setAvailableWidth(width)
            Component.onCompleted: if (view.sheet) view.sheet.setAvailableWidth(width)
            ScrollBar.horizontal: ScrollBar { policy: sideways.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            FocusScope {
                id: grid
                objectName: "tagSheetGrid"
                width: sideways.contentWidth
                height: sideways.height
                focus: true
                // Keys pressed before the cell editor took the keyboard still belong to the edit:
                // what they type goes into the editor.
                Keys.onPressed: (event) => {
                    if (!view.sheet) return
                    if (!view.sheet.editing) {
                        event.accepted = view.sheet.gridKey(event.key, event.modifiers, event.text)
                        return
                    }
                    event.accepted = view.sheet.editKey(event.key, event.modifiers, "") || view.typeIntoEditor(event)
                }

                // Each column sits at its own left edge, so that a press right after the columns
                // changed finds the header it lands on before any layout pass.
                Item {
                    id: header
                    width: parent.width
                    height: 32
                    Item {
                        id: corner
                        width: 44
                        height: 32
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: (point) => view.columnsMenu(corner, point.position, "")
                        }
                    }
                    Repeater {
                        model: view.sheet ? view.sheet.columns : []
                        delegate: Item {
                            objectName: "tagSheetHeader_" + modelData.name
                            x: modelData.left
                            width: modelData.width
                            height: 32
                            FxText {
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: modelData.sorted ? 25 : 10
                                horizontalAlignment: modelData.numeric ? Text.AlignRight : Text.AlignLeft
                                style: Fx.derive(Fx.label, 11, modelData.sorted ? Fx.accentSoft : view.sheet && view.sheet.caretColumn === index ? Fx.dim : undefined)
                                font.letterSpacing: 0.66
                                text: modelData.label
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            FxText {
                                visible: modelData.sorted
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                style: Fx.derive(Fx.label, 11, Fx.accentSoft)
                                text: modelData.ascending ? "\u25B4" : "\u25BE"
                            }
                            MouseArea {
                                id: headerArea
                                anchors.fill: parent
                                acceptedButtons: Qt.LeftButton | Qt.RightButton
                                cursorShape: Qt.PointingHandCursor
                                onClicked: (mouse) => {
                                    if (mouse.button === Qt.RightButton)
                                        view.columnsMenu(headerArea, Qt.point(mouse.x, mouse.y), modelData.name)
                                    else
                                        view.sheet.sortBy(index)
                                }
                            }
                        }
                    }
                }
                Rectangle { y: 32; width: parent.width; height: 1; color: Fx.line }

                ListView {
                    id: rows
                    objectName: "tagSheetRows"
                    y: 33
                    width: parent.width
                    height: parent.height - 33
                    clip: true
                    model: view.sheet ? view.sheet.rowCount : 0
                    boundsBehavior: Flickable.StopAtBounds
                    reuseItems: true
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Item {
                        id: line
                        required property int index
                        width: rows.width
                        height: 38
                        readonly property bool hovered: lineHover.hovered
                        HoverHandler { id: lineHover }
                        Rectangle { anchors.fill: parent; color: Fx.panel; opacity: line.hovered ? 0.45 : 0 }
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Fx.line; opacity: 0.6 }
                        Row {
                            width: 44 - 12
                            height: parent.height
                            layoutDirection: Qt.RightToLeft
                            spacing: 6
                            FxText {
                                anchors.verticalCenter: parent.verticalCenter
                                style: Fx.monoAt(11, view.revision >= 0 && view.sheet.rowInRange(line.index) ? Fx.dim : Fx.sub)
                                text: line.index + 1
                            }
                            Rectangle {
                                visible: view.revision >= 0 && view.sheet.rowChanged(line.index)
                                anchors.verticalCenter: parent.verticalCenter
                                width: 5; height: 5; radius: 2.5
                                color: Fx.accentSoft
                            }
                        }
                        Item {
                            width: parent.width
                            height: parent.height
                            Repeater {
                                model: view.sheet ? view.sheet.columns : []
                                delegate: Item {
                                    id: cell
                                    objectName: "tagSheetCell_" + line.index + "_" + modelData.name
                                    x: modelData.left
                                    readonly property var state: view.revision >= 0 ? view.sheet.cellState(line.index, index) : ({})
                                    readonly property string shownText: view.revision >= 0 ? view.sheet.cellText(line.index, index) : ""
                                    width: modelData.width
                                    height: 38
                                    Rectangle {
                                        anchors.fill: parent
                                        color: cell.state.editing ? Fx.raised : Fx.accent
                                        opacity: cell.state.editing ? 1 : cell.state.selected ? (cell.state.caret ? 0.22 : 0.14)
                                                                     : cell.state.changed ? 0.07 : 0
                                    }
                                    Rectangle {
                                        visible: cell.state.changed && !cell.state.editing
                                        x: 0; y: 8; width: 2; height: parent.height - 16; radius: 1
                                        color: Fx.accent
                                    }
                                    Rectangle {
                                        visible: cell.state.kept && !cell.state.changed && !cell.state.editing
                                        anchors.top: parent.top; anchors.right: parent.right
                                        anchors.topMargin: 3; anchors.rightMargin: 3
                                        width: 4; height: 4; radius: 2
                                        color: Fx.sub
                                    }
                                    FxText {
                                        objectName: "tagSheetCellText"
                                        visible: !cell.state.editing
                                        anchors.fill: parent
                                        anchors.leftMargin: 10
                                        anchors.rightMargin: 10
                                        horizontalAlignment: cell.state.numeric ? Text.AlignRight : Text.AlignLeft
                                        style: cell.state.file ? Fx.monoAt(11.5, Fx.sub)
                                             : cell.state.numeric ? Fx.monoAt(12.5, cell.state.problem ? Fx.warn : cell.state.changed ? Fx.accentSoft : cell.state.editable ? Fx.text : Fx.dim, cell.state.changed ? 600 : 500)
                                             : Fx.derive(Fx.row, 13, cell.state.problem ? Fx.warn : cell.state.changed ? Fx.accentSoft : cell.state.editable ? Fx.text : Fx.dim, cell.state.changed ? 500 : 400)
                                        text: cell.shownText
                                        elide: cell.state.numeric ? Text.ElideNone : Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    Rectangle {
                                        visible: cell.state.caret || cell.state.problem
                                        anchors.fill: parent
                                        color: "transparent"
                                        border.width: 1.5
                                        border.color: cell.state.problem ? Fx.warn : cell.state.editing ? Fx.accent : Fx.accentSoft
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        hoverEnabled: true
                                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                                        enabled: !cell.state.editing
                                        onPressed: (mouse) => {
                                            if (mouse.button === Qt.RightButton)
                                                view.cellMenu(cell, Qt.point(mouse.x, mouse.y), line.index, index)
                                            else
                                                view.sheet.pointerDown(line.index, index, mouse.modifiers & Qt.ShiftModifier)
                                        }
                                        onReleased: view.sheet.pointerUp()
                                        onCanceled: view.sheet.pointerUp()
                                        onDoubleClicked: (mouse) => { if (mouse.button === Qt.LeftButton) view.sheet.beginEdit("") }
                                        onEntered: view.sheet.dragEnter(line.index, index)
                                        onPositionChanged: (mouse) => {
                                            if (!pressed) return
                                            const over = rows.indexAt(10, cell.mapToItem(rows.contentItem, mouse.x, mouse.y).y)
                                            if (over >= 0) view.sheet.dragEnter(over, index)
                                        }
                                    }
                                    FxTip {
                                        message: cell.state.tip || ""
                                        tipEnabled: message !== ""
                                    }
                                    // The text editor is made only for the cell being edited: a field in every
                                    // cell of the rows shown cost more than the rest of the row together.
                                    Loader {
                                        active: cell.state.editing === true && modelData.chips === ""
                                        anchors.fill: parent
                                        sourceComponent: TextField {
                                            id: cellEditor
                                            objectName: "tagSheetEditor"
                                            leftPadding: 10
                                            rightPadding: 10
                                            background: null
                                            color: Fx.text
                                            font: Fx.derive(Fx.row, 13).font
                                            selectionColor: Fx.accentSoft
                                            horizontalAlignment: cell.state.numeric ? Text.AlignRight : Text.AlignLeft
                                            validator: cell.state.numeric ? digitsOnly : null
                                            text: view.sheet ? view.sheet.editorText : ""
                                            onTextEdited: view.sheet.editorText = text
                                            Component.onCompleted: { view.editor = cellEditor; cursorPosition = length }
                                            // Types as a key would: "" erases before the cursor.
                                            function typeIn(typed) {
                                                if (selectedText !== "") remove(selectionStart, selectionEnd)
                                                else if (typed === "" && cursorPosition > 0) remove(cursorPosition - 1, cursorPosition)
                                                if (typed !== "") insert(cursorPosition, typed)
                                                view.sheet.editorText = text
                                            }
                                            Keys.onPressed: (event) => {
                                                event.accepted = view.sheet.editKey(event.key, event.modifiers, selectedText)
                                            }
                                            onActiveFocusChanged: if (!activeFocus && view.sheet && view.sheet.editing) view.sheet.commitEdit(0, 0, false)
                                        }
                                    }
                                    // Genres, moods and artists edit as chips, made anew for each edit so
                                    // that an edit begun by typing starts with no chips.
                                    Loader {
                                        active: cell.state.editing === true && modelData.chips !== ""
                                        anchors.fill: parent
                                        anchors.leftMargin: 8
                                        anchors.rightMargin: 8
                                        sourceComponent: Item {
                                            // The keys the field passes on (Enter and Tab once the pending
                                            // entry is a chip, arrows, Esc) are the edit's.
                                            Keys.onPressed: (event) => {
                                                event.accepted = view.sheet.editKey(event.key, event.modifiers, chipEditor.input.selectedText)
                                            }
                                            FxTagField {
                                                id: chipEditor
                                                objectName: "tagSheetChipEditor"
                                                anchors.verticalCenter: parent.verticalCenter
                                                width: parent.width
                                                cell: true
                                                tagStyle: modelData.chips === "tags"
                                                separator: modelData.chips === "tags" ? "," : ";"
                                                suggestions: modelData.chips === "names" ? view.sheet.knownArtists
                                                           : modelData.name === "genre" ? view.sheet.knownGenres : []
                                                startText: view.sheet.editorStart !== "" ? view.sheet.editorStart : undefined
                                                value: view.sheet.editorText
                                                onValueChanged: if (view.sheet.editing) view.sheet.editorText = value
                                                // Later, so that the press goes on to what it landed on first.
                                                tapOutside: () => Qt.callLater(() => { if (view.sheet && view.sheet.editing) view.sheet.commitEdit(0, 0, false) })
                                            }
                                            Component.onCompleted: view.editor = chipEditor
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle { width: parent.width; height: 1; color: Fx.line }

        Rectangle {
            id: footer
            width: parent.width
            height: footerColumn.height + 28
            color: Qt.rgba(Fx.panel.r, Fx.panel.g, Fx.panel.b, 0.5)
            Column {
                id: footerColumn
                x: 20
                y: 14
                width: parent.width - 40
                spacing: 12
                Row {
                    objectName: "tagSheetFindBar"
                    visible: view.sheet && view.sheet.findOpen
                    width: parent.width
                    height: 32
                    spacing: 8
                    enabled: view.sheet && !view.sheet.saving
                    readonly property real boxWidth: (width - replaceButton.width - closeFind.width - 8 * 2 - 4) / 2
                    TextField {
                        id: findBox
                        objectName: "tagSheetFind"
                        width: parent.boxWidth
                        height: 32
                        placeholderText: view.sheet ? view.sheet.findHint : ""
                        color: Fx.text
                        placeholderTextColor: Fx.sub
                        font: Fx.derive(Fx.row, 13).font
                        background: Rectangle { radius: 8; color: Fx.surface; border.width: 1; border.color: Fx.line }
                        Keys.onEscapePressed: view.sheet.closeFind()
                        onAccepted: view.sheet.replaceAll(findBox.text, replaceBox.text)
                    }
                    TextField {
                        id: replaceBox
                        objectName: "tagSheetReplace"
                        width: parent.boxWidth
                        height: 32
                        placeholderText: "Replace with"
                        color: Fx.text
                        placeholderTextColor: Fx.sub
                        font: Fx.derive(Fx.row, 13).font
                        background: Rectangle { radius: 8; color: Fx.surface; border.width: 1; border.color: Fx.line }
                        Keys.onEscapePressed: view.sheet.closeFind()
                        onAccepted: view.sheet.replaceAll(findBox.text, replaceBox.text)
                    }
                    FxPill {
                        id: replaceButton
                        objectName: "tagSheetReplaceAll"
                        height: 30
                        compact: true
                        label: "Replace all"
                        action: () => view.sheet.replaceAll(findBox.text, replaceBox.text)
                    }
                    FxIconButton {
                        id: closeFind
                        icon: "x"
                        tooltip: "Close"
                        boxSize: 32
                        iconSize: 18
                        action: () => view.sheet.closeFind()
                    }
                }
                Item {
                    width: parent.width
                    height: 36
                    FxText {
                        objectName: "tagSheetStatus"
                        anchors.left: parent.left
                        anchors.right: buttons.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        style: Fx.derive(Fx.row, 12, !view.sheet ? Fx.sub : view.sheet.statusTone === "warning" ? Fx.warn
                                                       : view.sheet.statusTone === "accent" ? Fx.accentSoft : Fx.sub)
                        text: view.sheet ? view.sheet.status : ""
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        FxPill {
                            objectName: "tagSheetCancel"
                            height: 36
                            label: "Cancel"
                            action: view.sheet && !view.sheet.saving ? () => view.sheet.requestClose() : null
                        }
                        FxPill {
                            objectName: "tagSheetPrimary"
                            height: 36
                            primary: true
                            label: view.sheet ? view.sheet.primaryText : ""
                            action: view.sheet && view.sheet.primaryEnabled ? () => view.sheet.primary() : null
                        }
                    }
                }
            }
        }
    }

    property Item editor: null
    IntValidator { id: digitsOnly; bottom: 0 }
}
