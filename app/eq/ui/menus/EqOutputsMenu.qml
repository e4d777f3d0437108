import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The outputs menu: every output the equalizer knows, the one in use first, what each profile
// holds, and Edit to make the panel edit that output's profile.
Item {
    id: menu
    objectName: "eqOutputsMenu"

    property EqPanelState panelState: null

    EqOutputsMenuState {
        id: outputs
        panelState: menu.panelState
    }

    width: 470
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
        clip: true
        Accessible.role: Accessible.Grouping
        Accessible.name: "Outputs"

        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Column {
            id: column
            width: parent.width

            Item { width: 1; height: 14 }
            Text {
                x: 16
                width: parent.width - 32
                text: "Outputs"
                textFormat: Text.PlainText
                font: Eq.font(13.5, 600)
                color: Eq.nearWhite
            }
            Item { width: 1; height: 3 }
            Text {
                x: 16
                width: parent.width - 32
                text: "Each output keeps its own profile. Kestrand switches profiles when the output changes."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                lineHeight: 1.45
                font: Eq.font(12)
                color: Eq.mutedGrey
            }
            Item { width: 1; height: 12 }
            Repeater {
                model: outputs.rows
                Item {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "eqOutputRow" + index
                    width: column.width
                    height: 1 + 10 + 34 + 10

                    Rectangle { width: parent.width; height: 1; color: Eq.border }
                    Rectangle {
                        y: 1
                        width: parent.width
                        height: parent.height - 1
                        visible: row.modelData.editing
                        color: Qt.rgba(Eq.violet.r, Eq.violet.g, Eq.violet.b, 0.10)
                    }
                    Rectangle {
                        id: tile
                        x: 16
                        y: 11
                        width: 34
                        height: 34
                        radius: 8
                        color: Eq.raised
                        EqGlyph {
                            anchors.centerIn: parent
                            width: 17; height: 17; size: 17
                            strokeWidth: 1.75
                            glyph: row.modelData.glyph
                            color: Eq.nearWhite
                        }
                    }
                    Column {
                        x: tile.x + tile.width + 12
                        anchors.verticalCenter: tile.verticalCenter
                        width: edit.x - 12 - x
                        spacing: 3
                        Row {
                            width: parent.width
                            spacing: 0
                            Text {
                                objectName: "eqOutputName"
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, parent.width - (inUse.visible ? inUse.implicitWidth : 0))
                                text: row.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: Eq.font(13.5, 500)
                                color: Eq.nearWhite
                            }
                            Row {
                                id: inUse
                                objectName: "eqOutputInUse"
                                visible: row.modelData.inUse
                                anchors.verticalCenter: parent.verticalCenter
                                Item { width: 8; height: 1 }
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 6; height: 6; radius: 3
                                    color: Eq.lime
                                }
                                Item { width: 5; height: 1 }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "In use"
                                    textFormat: Text.PlainText
                                    font: Eq.font(11, 600)
                                    color: Eq.nearWhite
                                }
                            }
                        }
                        Text {
                            objectName: "eqOutputDetail"
                            width: parent.width
                            text: row.modelData.detail
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Eq.font(12)
                            color: Eq.mutedGrey
                        }
                    }
                    EqPillButton {
                        id: edit
                        objectName: "eqOutputEdit"
                        x: parent.width - 10 - width
                        anchors.verticalCenter: tile.verticalCenter
                        height: 30
                        text: row.modelData.button
                        semantics: row.modelData.buttonLabel
                        fill: row.modelData.editing ? Eq.violetDark : Eq.raised
                        border: row.modelData.editing ? Eq.violet : Eq.border
                        onPress: () => outputs.edit(row.modelData.id)
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Eq.border }
            Item {
                width: parent.width
                height: 40
                Text {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 32
                    text: "New outputs start Flat. Wired outputs count too."
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Eq.font(12)
                    color: Eq.mutedGrey
                }
            }
        }
    }
}
