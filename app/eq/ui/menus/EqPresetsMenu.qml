import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kestrand

// The presets menu: the user's presets (each with rename and delete), the built-in presets, and
// Revert, Save and Save as new under them. Choosing a preset closes the menu; naming and managing
// leave it open.
Item {
    id: menu
    objectName: "eqPresetsMenu"

    property EqPanelState panelState: null

    EqPresetsMenuState {
        id: presets
        panelState: menu.panelState
    }

    width: 300
    height: box.height

    Loader {
        anchors.fill: box
        active: GraphicsInfo.api !== GraphicsInfo.Software
        sourceComponent: RectangularGlow {
            y: 18
            glowRadius: 25
            cornerRadius: 12 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.55)
        }
    }
    Rectangle {
        id: box
        width: parent.width
        height: column.height
        radius: 12
        color: Eq.panel
        border.width: 1
        border.color: Eq.border
        Accessible.role: Accessible.Grouping
        Accessible.name: "Presets"

        // Presses inside the menu stay in it.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Column {
            id: column
            width: parent.width

            Item { width: 1; height: 8 }
            Text {
                x: 16
                height: 22
                verticalAlignment: Text.AlignVCenter
                text: "YOURS"
                textFormat: Text.PlainText
                font: Eq.font(10.5, 500, true, 0.1)
                color: Eq.mutedGrey
            }
            Loader {
                active: presets.naming
                visible: active
                x: 6
                width: parent.width - 12
                height: active ? 34 : 0
                sourceComponent: EqInlineName {
                    objectName: "eqNewPresetName"
                    initial: presets.newPresetName
                    label: "New preset name"
                    onDone: (name) => presets.saveNamed(name)
                    onCancel: () => presets.cancelNew()
                }
            }
            Text {
                objectName: "eqPresetsEmpty"
                visible: presets.emptyNoteShown
                x: 16
                height: visible ? 30 : 0
                verticalAlignment: Text.AlignVCenter
                text: "Presets you save show here."
                textFormat: Text.PlainText
                font: Eq.font(12.5)
                color: Eq.mutedGrey
            }
            Repeater {
                model: presets.yours
                Item {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "eqUserPreset" + index
                    x: 6
                    width: column.width - 12
                    height: 34

                    Loader {
                        active: row.modelData.renaming
                        width: parent.width - 2 * 34
                        height: 34
                        sourceComponent: EqInlineName {
                            objectName: "eqRenamePreset"
                            initial: row.modelData.name
                            label: "Rename " + row.modelData.name
                            onDone: (name) => { presets.rename(row.modelData.name, name); return true }
                            onCancel: () => presets.cancelRename()
                        }
                    }
                    EqMenuLine {
                        objectName: "eqUserPresetLine"
                        visible: !row.modelData.renaming
                        width: parent.width - 2 * 34
                        height: 34
                        isSelected: row.modelData.current
                        label: row.modelData.name
                        onPress: () => presets.choose(row.modelData.name)
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            spacing: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, parent.width - count.implicitWidth - 30)
                                text: row.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: Eq.font(13)
                                color: Eq.nearWhite
                            }
                            Text {
                                id: count
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.modelData.count
                                textFormat: Text.PlainText
                                font: Eq.font(11.5)
                                color: Eq.mutedGrey
                            }
                            EqGlyph {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.modelData.current
                                width: 14; height: 14; size: 14
                                glyph: "check"
                                color: Eq.paleViolet
                            }
                        }
                    }
                    EqIconButton {
                        objectName: "eqRenamePresetButton"
                        x: parent.width - 64
                        y: 2
                        box: 30; size: 14; radius: 7
                        glyph: "pencil"
                        label: "Rename " + row.modelData.name
                        onPress: () => presets.startRename(row.modelData.name)
                    }
                    EqIconButton {
                        objectName: "eqDeletePresetButton"
                        x: parent.width - 32
                        y: 2
                        box: 30; size: 14; radius: 7
                        glyph: "trash"
                        label: "Delete " + row.modelData.name
                        onPress: () => presets.remove(row.modelData.name)
                    }
                }
            }
            // The preset just deleted, with the way back.
            Item {
                objectName: "eqPresetDeleted"
                visible: presets.deleted !== ""
                x: 16
                width: parent.width - 22
                height: visible ? 32 : 0
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - undo.width - 8
                    text: presets.deletedNote
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Eq.font(12)
                    color: Eq.mutedGrey
                }
                EqPillButton {
                    id: undo
                    objectName: "eqUndoDeletePreset"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: 26
                    padding: 10
                    text: "Undo"
                    semantics: "Undo deleting " + presets.deleted
                    onPress: () => presets.undoDelete()
                }
            }
            Item { width: 1; height: 4 }
            Rectangle { width: parent.width; height: 1; color: Eq.border }
            Text {
                x: 16
                height: 26
                verticalAlignment: Text.AlignVCenter
                text: "BUILT-IN"
                textFormat: Text.PlainText
                font: Eq.font(10.5, 500, true, 0.1)
                color: Eq.mutedGrey
            }
            ListView {
                id: builtIns
                objectName: "eqBuiltInPresets"
                x: 6
                width: parent.width - 12
                height: Math.min(presets.builtIn.length * 32, 228)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: presets.builtIn
                ScrollBar.vertical: ScrollBar { policy: builtIns.contentHeight > 228 ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                delegate: EqMenuLine {
                    required property var modelData
                    objectName: "eqBuiltIn_" + modelData.name
                    width: builtIns.width
                    height: 32
                    isSelected: modelData.current
                    label: modelData.name
                    onPress: () => presets.choose(modelData.name)
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        spacing: 8
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - 24)
                            text: modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Eq.font(13)
                            color: Eq.nearWhite
                        }
                        EqGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: modelData.current
                            width: 14; height: 14; size: 14
                            glyph: "check"
                            color: Eq.paleViolet
                        }
                    }
                }
            }
            Item { width: 1; height: 6 }
            Rectangle { width: parent.width; height: 1; color: Eq.border }
            Item {
                width: parent.width
                height: 48
                readonly property real share: (width - 24 - 16) / 35
                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    EqPillButton {
                        objectName: "eqRevertPreset"
                        width: parent.parent.share * 11
                        text: "Revert"
                        onPress: presets.canRevert ? () => presets.revert() : null
                    }
                    EqPillButton {
                        objectName: "eqSavePreset"
                        width: parent.parent.share * 10
                        text: "Save"
                        tip: presets.saveTip
                        onPress: presets.canSave ? () => presets.save() : null
                    }
                    EqPillButton {
                        objectName: "eqSaveAsNewPreset"
                        width: parent.parent.share * 14
                        text: "Save as new"
                        onPress: () => presets.startNew()
                    }
                }
            }
        }
    }
}
