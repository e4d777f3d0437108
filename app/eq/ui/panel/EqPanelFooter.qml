import QtQuick
import Kestrand

// The panel's footer: the band-tray button at the left where band points show, the preamp in
// the middle (Auto or Manual, the slider and the typed value), and the clip note at its right
// while a manual preamp is limited.
Item {
    id: footer

    property EqPanelState panelState: null
    // The band settings exist in this build.
    property bool trayAvailable: false

    height: 12 + 42 + 16

    Item {
        id: bar
        x: 20
        y: 12
        width: footer.width - 40
        height: 42

        EqPress {
            id: trayButton
            objectName: "eqTrayButton"
            readonly property bool usable: footer.panelState !== null && footer.panelState.selected >= 0 && footer.trayAvailable
            visible: footer.panelState ? footer.panelState.points : false
            anchors.verticalCenter: parent.verticalCenter
            width: trayRow.implicitWidth + 24
            height: 28
            radius: 14
            inset: -2
            label: footer.panelState ? footer.panelState.trayButtonLabel : "Band settings"
            toggled: footer.panelState ? footer.panelState.trayOpen : false
            tip: footer.panelState ? footer.panelState.trayTip : ""
            onPress: usable ? () => footer.panelState.toggleTray() : null
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: trayButton.hovered ? Eq.raisedHigh : Eq.raised
                border.width: 1
                border.color: Eq.border
                Behavior on color { ColorAnimation { duration: 120 } }
            }
            Row {
                id: trayRow
                anchors.centerIn: parent
                spacing: 0
                ShapeGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: footer.panelState !== null && footer.panelState.selected >= 0
                    size: 16
                    shape: footer.panelState ? Math.max(0, footer.panelState.selectedShape) : 0
                    color: footer.panelState ? Eq.band(footer.panelState.selected) : Eq.mutedGrey
                }
                Item { visible: footer.panelState !== null && footer.panelState.selected >= 0; width: 7; height: 1 }
                Text {
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    text: footer.panelState ? footer.panelState.trayButtonText : "Bands"
                    textFormat: Text.PlainText
                    font: Eq.font(12.5, 550)
                    color: footer.panelState && footer.panelState.selected >= 0 ? "white" : Eq.mutedGrey
                }
                Item { width: 8; height: 1 }
                EqGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    size: 12
                    glyph: "chevronDown"
                    color: Eq.dimGrey
                    rotation: footer.panelState && footer.panelState.trayOpen ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 220 } }
                }
            }
        }

        Row {
            id: centre
            objectName: "eqPreampGroup"
            x: (bar.width - width) / 2
            height: 42
            spacing: 0
            EqSeg {
                objectName: "eqPreampMode"
                anchors.verticalCenter: parent.verticalCenter
                label: "Preamp"
                options: [{ value: true, label: "Auto", tip: "Auto preamp: makes up for cuts, keeps boosts from clipping" },
                          { value: false, label: "Manual", tip: "Manual preamp: you set the level" }]
                value: footer.panelState ? footer.panelState.preampAuto : true
                onChanged: (automatic) => footer.panelState.setPreampAuto(automatic)
                optionHeight: 28
                padding: 11
                radius: 9
                optionRadius: 7
                size: 12.5
            }
            Item { width: 14; height: 1 }
            EqPreampSlider {
                objectName: "eqPreampSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: 200
                db: footer.panelState ? footer.panelState.preamp : 0
                automatic: footer.panelState ? footer.panelState.preampAuto : true
                tip: footer.panelState ? footer.panelState.preampTip : ""
                onChanged: (db) => footer.panelState.setPreampDb(db)
            }
            Item { width: 10; height: 1 }
            Item {
                width: 78
                height: 28
                anchors.verticalCenter: parent.verticalCenter
                EqValueText {
                    objectName: "eqPreampValue"
                    anchors.centerIn: parent
                    width: 78
                    height: 28
                    editWidth: 78
                    text: footer.panelState ? footer.panelState.preampText : ""
                    value: footer.panelState ? footer.panelState.preamp : 0
                    unit: "dB"
                    size: 13
                    fill: Eq.plot
                    color: footer.panelState ? footer.panelState.preampColour : Eq.nearWhite
                    label: footer.panelState ? footer.panelState.preampLabel : ""
                    onChanged: (db) => footer.panelState.setPreampDb(db)
                }
            }
        }

        EqPress {
            id: clip
            objectName: "eqClipNote"
            visible: footer.panelState ? footer.panelState.clipShown : false
            x: centre.x + centre.width + 14
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(clipRow.implicitWidth, bar.width - x)
            height: 20
            role: Accessible.AlertMessage
            label: footer.panelState ? footer.panelState.clipAlert : ""
            tip: footer.panelState ? footer.panelState.clipTip : ""
            focusable: false
            cursor: Qt.ArrowCursor
            Row {
                id: clipRow
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 7
                EqGlyph { anchors.verticalCenter: parent.verticalCenter; width: 15; height: 15; size: 15; glyph: "warning"; color: Eq.amber }
                Text {
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, clip.width - 22)
                    text: footer.panelState ? footer.panelState.clipText : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Eq.font(12.5, 500)
                    color: Eq.amber
                }
            }
        }
    }
}
