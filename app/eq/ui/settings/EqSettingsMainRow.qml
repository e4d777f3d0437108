import QtQuick
import Kestrand

// The equalizer's main settings row: its title with a "Live" mark while on, the summary of what
// plays through it, and the "Open equalizer" button with the on switch, beside the text from 460
// wide, else under it and shrunk to fit. Dimmed and inert while a speaker plays.
Item {
    id: row
    objectName: "eqSettingsMain"

    property QtObject controller: null
    property QtObject castController: null
    readonly property alias model: rows

    implicitWidth: 560
    implicitHeight: wrap.implicitHeight + (wrap.onSpeaker ? 14 : 0)

    EqSettingsRows {
        id: rows
        controller: row.controller
    }

    NotOnSpeaker {
        id: wrap
        width: row.width
        castController: row.castController
        note: true
        x: 0

        Item {
            id: body
            readonly property real innerWidth: Math.max(0, row.width - 32)
            readonly property var place: rows.placement(innerWidth, controls.implicitWidth)
            readonly property bool stacked: place.stacked
            width: row.width
            height: 28 + (stacked ? text.height + 12 + controls.implicitHeight * place.scale
                                  : Math.max(text.height, controls.implicitHeight))

            Column {
                id: text
                x: 16
                y: 14
                width: body.stacked ? body.innerWidth : Math.max(0, body.innerWidth - 12 - controls.implicitWidth)
                spacing: 3
                Row {
                    spacing: 8
                    FxText {
                        objectName: "eqSettingsTitle"
                        style: Kit.style({ size: 13.5, weight: 500, height: 1.35 })
                        text: "Equalizer"
                    }
                    Row {
                        objectName: "eqSettingsLive"
                        visible: rows.on
                        spacing: 5
                        anchors.verticalCenter: parent.verticalCenter
                        EqDot {
                            size: 6
                            color: Eq.lime
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        FxText {
                            style: Kit.style({ size: 11.5, weight: 500, color: "#C8C8D0" })
                            text: "Live"
                        }
                    }
                }
                FxText {
                    objectName: "eqSettingsSummary"
                    width: parent.width
                    style: Kit.descStyle
                    text: rows.summary
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignTop
                }
            }

            Row {
                id: controls
                objectName: "eqSettingsControls"
                spacing: 12
                scale: body.place.scale
                transformOrigin: Item.TopLeft
                x: body.stacked ? 16 : 16 + body.innerWidth - implicitWidth
                y: body.stacked ? 14 + text.height + 12 : 14 + (Math.max(text.height, implicitHeight) - implicitHeight) / 2
                KitButton {
                    objectName: "eqSettingsOpen"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Open equalizer"
                    kind: "secondary"
                    buttonHeight: 32
                    icon: "slidersVertical"
                    onTap: () => rows.openPanel(row)
                }
                EqSwitch {
                    objectName: "eqSettingsSwitch"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 20
                    knob: 16
                    gap: 2
                    power: true
                    label: "Equalizer"
                    value: rows.on
                    onChanged: (on) => rows.setOn(on)
                }
            }
        }
    }
}
