import QtQuick
import Kestrand

// The settings' list of the profiles kept for each output: its kind's tile, its name with "In
// use" for the output in use, its preset and correction, and "Edit", which opens the panel on
// that output's profile. Dimmed and inert while a speaker plays.
Item {
    id: list
    objectName: "eqSettingsProfiles"

    property QtObject controller: null
    property QtObject castController: null
    readonly property alias model: rows

    implicitWidth: 560
    implicitHeight: wrap.implicitHeight

    EqSettingsRows {
        id: rows
        controller: list.controller
    }

    NotOnSpeaker {
        id: wrap
        width: list.width
        castController: list.castController

        Column {
            width: list.width
            Column {
                x: 16
                width: list.width - 32
                topPadding: 14
                bottomPadding: 6
                spacing: 3
                FxText {
                    style: Kit.style({ size: 13.5, weight: 500, height: 1.35 })
                    text: "Profiles by output"
                }
                FxText {
                    width: parent.width
                    style: Kit.style({ size: 12.5, color: Eq.dimGrey, height: 1.45 })
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignTop
                    text: "Each output keeps its own preset and correction, and switches when the output changes. New outputs start Flat."
                }
            }
            Item {
                width: list.width
                height: card.height + 12 + 6
                Rectangle {
                    id: card
                    x: 12
                    y: 6
                    width: list.width - 24
                    height: outputs.height
                    radius: 10
                    color: Eq.nearBlack
                    border.width: 1
                    border.color: Eq.border
                    clip: true
                    Column {
                        id: outputs
                        width: parent.width
                        Repeater {
                            model: rows.profiles
                            delegate: Item {
                                id: output
                                required property var modelData
                                required property int index
                                objectName: "eqProfileRow"
                                width: outputs.width
                                height: 54
                                Rectangle {
                                    visible: output.index > 0
                                    width: parent.width
                                    height: 1
                                    color: Eq.raised
                                }
                                Rectangle {
                                    id: tile
                                    x: 14
                                    y: 10
                                    width: 34
                                    height: 34
                                    radius: 8
                                    color: Eq.raised
                                    EqGlyph {
                                        anchors.centerIn: parent
                                        width: 17
                                        height: 17
                                        size: 17
                                        strokeWidth: 1.75
                                        glyph: output.modelData.glyph
                                        color: "#C8C8D0"
                                    }
                                }
                                Column {
                                    x: tile.x + tile.width + 12
                                    anchors.verticalCenter: tile.verticalCenter
                                    width: edit.x - 12 - x
                                    spacing: 3
                                    Row {
                                        width: parent.width
                                        spacing: 8
                                        FxText {
                                            objectName: "eqProfileName"
                                            width: Math.min(implicitWidth, parent.width - (inUse.visible ? inUse.width + 8 : 0))
                                            style: Kit.style({ size: 13.5, weight: 500 })
                                            text: output.modelData.name
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                        Row {
                                            id: inUse
                                            objectName: "eqProfileInUse"
                                            visible: output.modelData.inUse
                                            spacing: 5
                                            anchors.verticalCenter: parent.verticalCenter
                                            EqDot {
                                                size: 6
                                                color: Eq.lime
                                                anchors.verticalCenter: parent.verticalCenter
                                            }
                                            FxText {
                                                style: Kit.style({ size: 11, weight: 600 })
                                                text: "In use"
                                            }
                                        }
                                    }
                                    FxText {
                                        objectName: "eqProfileDetail"
                                        width: parent.width
                                        style: Kit.style({ size: 12, color: Eq.mutedGrey })
                                        text: output.modelData.detail
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                KitButton {
                                    id: edit
                                    objectName: "eqProfileEdit"
                                    x: output.width - 10 - width
                                    anchors.verticalCenter: tile.verticalCenter
                                    text: "Edit"
                                    kind: "secondary"
                                    buttonHeight: 30
                                    label: output.modelData.editLabel
                                    onTap: () => rows.edit(output.modelData.id, list)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
