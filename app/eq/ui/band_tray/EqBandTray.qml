import QtQuick
import Kestrand

// The band tray's strip: every setting of the selected band. On the left its tone knobs, in the
// middle its keys (on, solo, slope, shape, delete) over the Stereo and Mode choices, on the right
// the threshold meter and the dynamics knobs. It keeps nothing: each value is the controller's,
// and each change goes back through the panel.
Item {
    id: inspector
    objectName: "eqBandInspector"

    property EqPanelState panelState: null
    property int band: -1

    EqBandTrayState {
        id: ins
        panel: inspector.panelState
        index: inspector.band
    }

    implicitHeight: 120
    height: 120

    readonly property real sideWidth: (width - 400 - 2 - 58) / 2

    Component {
        id: powerFace
        FxIcon {
            property color faceColour: Eq.dimGrey
            width: 14; height: 14; size: 14; strokeWidth: 2
            icon: "power"
            color: faceColour
        }
    }
    Component {
        id: soloFace
        Text {
            property color faceColour: Eq.dimGrey
            text: "Solo"
            textFormat: Text.PlainText
            font: Eq.font(12.5, 600)
            color: faceColour
        }
    }
    Component {
        id: slopeFace
        Row {
            property color faceColour: Eq.dimGrey
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: ins.slopeKeyText
                textFormat: Text.PlainText
                font: Eq.font(12, 500, true)
                color: parent.faceColour
            }
            EqGlyph {
                anchors.verticalCenter: parent.verticalCenter
                width: 12; height: 12; size: 12
                glyph: "chevronDown"
                color: parent.faceColour
            }
        }
    }
    Component {
        id: shapeFace
        Row {
            property color faceColour: Eq.dimGrey
            spacing: 6
            ShapeGlyph {
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16; size: 16
                shape: ins.shape
                color: Eq.band(inspector.band)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 118 - 16 - 12 - 12 - 16)
                elide: Text.ElideRight
                maximumLineCount: 1
                text: ins.shapeLabel
                textFormat: Text.PlainText
                font: Eq.font(12, 500)
                color: parent.faceColour
            }
            EqGlyph {
                anchors.verticalCenter: parent.verticalCenter
                width: 12; height: 12; size: 12
                glyph: "chevronDown"
                color: parent.faceColour
            }
        }
    }
    Component {
        id: binFace
        FxIcon {
            property color faceColour: Eq.dimGrey
            width: 14; height: 14; size: 14; strokeWidth: 1.75
            icon: "trash"
            color: faceColour
        }
    }

    // Fresh knobs and meter for each band: their focus, hover and unfinished drags are its own.
    Repeater {
        model: [inspector.band]
        Item {
            id: strip
            width: inspector.width
            height: 120

            // Tone knobs.
            Row {
                objectName: "eqToneKnobs"
                x: (inspector.sideWidth - width) / 2
                y: (parent.height - height) / 2
                spacing: 4
                EqKnob {
                    objectName: "kf" + inspector.band
                    width: 58
                    caption: "Freq"; tip: "Frequency"; label: ins.name + " frequency"
                    value: ins.freq; min: 20; max: 20000; resetTo: 1000
                    log: true; step: Math.pow(2, 1 / 12); hz: true
                    text: ins.freqText; unit: ins.freqUnit; editText: ins.freqEdit
                    snap: (v) => Eq.snapFreq(v)
                    onChanged: (v) => ins.setFreq(v)
                }
                EqKnob {
                    objectName: "kg" + inspector.band
                    width: 58
                    enabled: ins.hasGain
                    caption: ins.gainCaption; tip: ins.gainCaption; label: ins.gainLabel
                    value: ins.gain; min: -24; max: 24; resetTo: 0; step: 0.5; origin: 0
                    text: ins.gainText; unit: ins.gainUnit
                    onChanged: (v) => ins.setGain(v)
                }
                EqKnob {
                    objectName: "ks" + inspector.band
                    visible: ins.isCut
                    width: 70
                    caption: "Slope"; tip: "Slope, dB per octave"; label: ins.name + " slope, dB per octave"
                    value: ins.slope; min: 12; max: 96; resetTo: 24; log: true; step: 2
                    text: ins.slopeText; unit: "dB/oct"
                    onChanged: (v) => ins.setSlopeKnob(v)
                }
                EqKnob {
                    objectName: "kq" + inspector.band
                    visible: !ins.isCut
                    width: 58
                    caption: "Q"; tip: "Q"; label: ins.name + " Q"
                    value: ins.q; min: 0.1; max: 18; resetTo: 1; log: true; step: Math.pow(2, 1 / 6)
                    text: ins.qText
                    onChanged: (v) => ins.setQ(v)
                }
            }
            Rectangle {
                x: inspector.sideWidth
                y: (parent.height - height) / 2
                width: 1
                height: 112
                color: Eq.border
            }

            // Keys over choices.
            Column {
                objectName: "eqInspectorCentre"
                x: inspector.sideWidth + 1
                y: (parent.height - height) / 2
                width: 400
                spacing: 14
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    EqKeycapRow {
                        objectName: "eqInspectorCaps"
                        anchors.verticalCenter: parent.verticalCenter
                        keys: [
                            { label: ins.onLabel, onPress: () => ins.toggleOn(), face: powerFace,
                              latched: ins.bandOn, lit: Eq.green, tint: Eq.red, toggled: ins.bandOn,
                              tip: ins.onTip, width: 40 },
                            { label: ins.soloLabel, onPress: () => ins.toggleSolo(), face: soloFace,
                              latched: ins.soloed, lit: Eq.lime, tint: null, toggled: null,
                              tip: "Hear just this band", width: 58 }
                        ]
                    }
                    EqKeys {
                        objectName: "eqInspectorSlopeKey"
                        anchors.verticalCenter: parent.verticalCenter
                        opacity: ins.isCut ? 1 : 0.4
                        keys: [
                            { label: ins.slopeKeyLabel, face: slopeFace, latched: false, tip: ins.slopeTip, width: 76,
                              onPress: ins.isCut ? (context) => FxMenuHost.showBelow(context, ins.slopeMenu(),
                                           { minWidth: 150, listenable: ins, rebuild: () => ins.slopeMenu() }) : null }
                        ]
                    }
                    EqKeys {
                        objectName: "eqInspectorShapeKeys"
                        anchors.verticalCenter: parent.verticalCenter
                        keys: [
                            { label: ins.shapeKeyLabel, face: shapeFace, latched: false, width: 118,
                              onPress: (context) => FxMenuHost.showBelow(context, ins.shapeMenu(),
                                           { minWidth: 200, listenable: ins, rebuild: () => ins.shapeMenu() }) },
                            { label: ins.deleteLabel, face: binFace, latched: false, tip: "Delete this band", width: 32,
                              onPress: () => ins.remove() }
                        ]
                    }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    EqChoice {
                        objectName: "eqStereoChoice"
                        label: "Stereo"
                        options: ins.places
                        value: ins.place
                        onChanged: (v) => ins.setPlace(v)
                    }
                    EqChoice {
                        objectName: "eqModeChoice"
                        label: "Mode"
                        choiceWidth: 150
                        enabled: ins.reason === ""
                        tip: ins.reason
                        options: ins.modes
                        value: ins.dynActive
                        onChanged: (v) => ins.setMode(v)
                    }
                }
            }
            Rectangle {
                x: inspector.sideWidth + 401
                y: (parent.height - height) / 2
                width: 1
                height: 112
                color: Eq.border
            }

            EqThresholdMeter {
                objectName: "eqThreshold" + inspector.band
                x: inspector.sideWidth + 402
                y: (parent.height - height) / 2
                enabled: ins.dynActive
                meterHeight: 76
                leftLevel: ins.meterLeft
                rightLevel: ins.meterRight
                threshold: ins.threshold
                resetTo: -30
                label: ins.name + " threshold"
                onChanged: (v) => ins.setThreshold(v)
            }

            // Dynamics knobs.
            Row {
                objectName: "eqDynamicsKnobs"
                x: inspector.sideWidth + 460 + (inspector.sideWidth - width) / 2
                y: (parent.height - height) / 2
                spacing: 4
                EqKnob {
                    objectName: "kr" + inspector.band
                    width: 58
                    enabled: ins.dynActive
                    caption: "Range"; tip: "How far the band moves past its gain"; label: ins.name + " range"
                    value: ins.range; min: -24; max: 24; resetTo: -4; step: 0.5; origin: 0
                    text: ins.rangeText; unit: "dB"
                    onChanged: (v) => ins.setRange(v)
                }
                EqKnob {
                    objectName: "ka" + inspector.band
                    width: 58
                    enabled: ins.dynActive
                    caption: "Attack"; tip: "How fast the band follows the level up"; label: ins.name + " attack"
                    value: ins.attack; min: 0.5; max: 500; resetTo: 20; log: true; step: Math.pow(2, 1 / 4)
                    text: ins.attackText; unit: "ms"
                    onChanged: (v) => ins.setAttack(v)
                }
                EqKnob {
                    objectName: "kl" + inspector.band
                    width: 58
                    enabled: ins.dynActive
                    caption: "Release"; tip: "How fast the band lets go as the level falls"; label: ins.name + " release"
                    value: ins.release; min: 10; max: 2000; resetTo: 200; log: true; step: Math.pow(2, 1 / 4)
                    text: ins.releaseText; unit: "ms"
                    onChanged: (v) => ins.setRelease(v)
                }
            }
        }
    }
}
