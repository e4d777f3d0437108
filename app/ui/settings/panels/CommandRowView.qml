import QtQuick
import Kestrand

// The row of one command on the Commands page: its label, its reset while the shortcuts differ
// from the defaults, and the key cell that captures a new shortcut; under it, the capture's hint
// or a conflict with Cancel and Replace. The rules live in CommandRowModel.
Item {
    id: root

    property string commandId: ""
    readonly property var storeTree: typeof stores !== "undefined" ? stores : null

    objectName: "commandRow:" + commandId
    width: parent ? parent.width : 560
    implicitHeight: row.height

    CommandRowModel {
        id: command
        commandId: root.commandId
        stores: root.storeTree
        onFocusWanted: focusNode.forceActiveFocus()
        onFocusReleased: focusNode.focus = false
    }

    KitRow {
        id: row
        width: parent.width
        density: "compact"
        label: command.label
        modified: command.modified
        onReset: command.modified ? () => command.reset() : null
        resetTip: command.resetTip
        keepResetSlot: true
        controlWidth: 150
        control: cellComponent
        below: command.belowText !== "" ? belowComponent : null
    }

    // Keeps the keyboard focus while recording; Tab never lands here.
    Item {
        id: focusNode
        objectName: "commandKey"
        activeFocusOnTab: false
        // While capturing, no window shortcut (Ctrl+F of the dialog) takes the key first.
        Keys.onShortcutOverride: (event) => { event.accepted = command.recording || command.conflict }
        Keys.onPressed: (event) => { event.accepted = command.key(event.key, event.modifiers, true, event.isAutoRepeat) }
        Keys.onReleased: (event) => { event.accepted = command.key(event.key, event.modifiers, false, false) }
        onActiveFocusChanged: if (!activeFocus) command.focusLost()
    }

    Component {
        id: cellComponent
        KitPressable {
            id: cell
            objectName: "commands.cell." + root.commandId
            implicitWidth: 150
            implicitHeight: 28
            width: 150
            height: 28
            radius: 7
            label: command.accessibleLabel
            tooltip: command.tooltip
            onTap: () => command.toggle()

            Rectangle {
                anchors.fill: parent
                radius: 7
                color: command.recording ? "#1F7C5CFF" : Kit.field
                border.width: 1
                border.color: command.recording ? Kit.accent : cell.hovered ? Kit.fieldBorderHover : Kit.fieldBorder
            }
            Row {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 16)
                spacing: 4
                FxText {
                    objectName: "commandCellText"
                    width: Math.min(implicitWidth, 150 - 16 - (more.visible ? more.implicitWidth + 4 : 0))
                    style: command.keyShown ? Kit.style({ size: 12, mono: true, weight: 500 })
                                            : Kit.style({ size: 12, color: command.recording ? Kit.text : Kit.dim })
                    text: command.cellText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                FxText {
                    id: more
                    objectName: "commandCellMore"
                    visible: command.moreKeys > 0
                    style: Kit.style({ size: 12, color: Kit.dim })
                    text: "+" + command.moreKeys
                }
            }
        }
    }

    Component {
        id: belowComponent
        Item {
            implicitHeight: Math.max(line.implicitHeight, buttons.height)
            FxText {
                id: line
                objectName: "commandBelow"
                width: parent.width - (buttons.visible ? buttons.width + 12 : 0)
                anchors.verticalCenter: parent.verticalCenter
                style: Kit.descStyle
                text: command.belowText
                wrapMode: Text.Wrap
            }
            Row {
                id: buttons
                visible: command.conflict
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                KitButton {
                    objectName: "commandCancel"
                    text: "Cancel"
                    kind: "quiet"
                    buttonHeight: 28
                    onTap: () => command.cancel()
                }
                KitButton {
                    objectName: "commandReplace"
                    text: "Replace"
                    kind: "secondary"
                    buttonHeight: 28
                    onTap: () => command.replace()
                }
            }
        }
    }
}
