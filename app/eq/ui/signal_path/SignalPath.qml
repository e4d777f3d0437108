import QtQuick
import Kestrand

// The signal-path card: the way the sound takes from the file through the equalizer and
// exclusive mode to the output, one step each on a rail on which dots flow while music plays.
// The equalizer's and exclusive mode's steps carry their on/off buttons, unavailable on a speaker.
Rectangle {
    id: card
    objectName: "signalPath"

    property var track: ({})
    property var storeTree: typeof stores !== "undefined" ? stores : null
    property var hintLines: []
    readonly property alias model: path

    EqSignalState {
        id: path
        stores: card.storeTree
        track: card.track
    }

    width: 380
    implicitWidth: 380
    implicitHeight: flow.implicitHeight + 32
    radius: 14
    color: Eq.raised
    border.width: 1
    border.color: Eq.border
    Accessible.role: Accessible.Grouping
    Accessible.name: "Signal path"

    component Dot: Rectangle {
        property color fill: "transparent"
        property bool filled: false
        width: 13
        height: 13
        radius: 6.5
        color: Eq.raised
        Rectangle {
            anchors.centerIn: parent
            width: 9
            height: 9
            radius: 4.5
            color: parent.filled ? parent.fill : "transparent"
            border.width: parent.filled ? 0 : 2
            border.color: Eq.mutedGrey
        }
    }

    component Step: Item {
        id: step
        property string title: ""
        default property alias body: bodyBox.data
        property alias trailing: trailingBox.data
        readonly property alias nodeBox: nodeBox
        width: parent ? parent.width : 0
        implicitHeight: Math.max(titleText.height + 2 + Math.max(18, bodyBox.childrenRect.height),
                                 trailingBox.childrenRect.height + 4)
        Text {
            id: titleText
            x: 32
            text: step.title
            textFormat: Text.PlainText
            font: Eq.font(12)
            color: Eq.mutedGrey
        }
        Item {
            id: nodeBox
            y: titleText.height + 2
            width: 20
            height: 18
        }
        Item {
            id: bodyBox
            x: 32
            y: titleText.height + 2
            width: step.width - 32 - (trailingBox.childrenRect.width > 0 ? trailingBox.childrenRect.width + 12 : 0)
            height: childrenRect.height
        }
        Item {
            id: trailingBox
            anchors.right: parent.right
            y: 4
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    EqSignalFlow {
        id: flow
        x: 16
        y: 16
        width: card.width - 32
        colors: [path.codecColour, path.railColour]
        playing: path.playing
        nodes: [sourceDot, eqDot, exclusiveDot, outputNode]

        Column {
            width: flow.width
            spacing: 12

            Step {
                id: sourceStep
                objectName: "signalSource"
                title: "Source"
                Dot {
                    id: sourceDot
                    parent: sourceStep.nodeBox
                    anchors.centerIn: parent
                    filled: true
                    fill: path.codecColour
                }
                Column {
                    width: parent.width
                    spacing: 6
                    Text {
                        objectName: "signalCodec"
                        visible: text !== ""
                        text: path.unknownSource ? "Unknown" : path.codecName
                        textFormat: Text.PlainText
                        font: Eq.font(12.5, 500, true)
                        color: Eq.nearWhite
                    }
                    Flow {
                        width: parent.width
                        spacing: 18
                        visible: path.facts.length > 0
                        Repeater {
                            model: path.facts
                            delegate: Column {
                                required property var modelData
                                objectName: "signalFact"
                                spacing: 1
                                Text {
                                    text: modelData.label
                                    textFormat: Text.PlainText
                                    font: Eq.font(11)
                                    color: Eq.mutedGrey
                                }
                                Text {
                                    text: modelData.value
                                    textFormat: Text.PlainText
                                    font: Eq.font(12.5, 500, true)
                                    color: Eq.nearWhite
                                }
                            }
                        }
                    }
                }
            }

            Step {
                id: eqStep
                objectName: "signalEqualizer"
                title: path.eqTitle
                Dot {
                    id: eqDot
                    parent: eqStep.nodeBox
                    anchors.centerIn: parent
                    filled: path.eqActive
                    fill: Eq.lime
                }
                Text {
                    objectName: "signalEqOnSpeaker"
                    visible: path.onSpeaker
                    text: "Not used on a speaker."
                    textFormat: Text.PlainText
                    font: Eq.font(13)
                    color: Eq.mutedGrey
                }
                Column {
                    objectName: "signalEqBlock"
                    visible: !path.onSpeaker
                    width: parent.width
                    spacing: 5
                    opacity: path.eqActive ? 1 : 0.45
                    Row {
                        spacing: 8
                        width: parent.width
                        Text {
                            objectName: "signalPreset"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - preamp.width - 8)
                            text: path.presetName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Eq.font(13, 500)
                            color: Eq.nearWhite
                        }
                        PreampTag {
                            id: preamp
                            anchors.verticalCenter: parent.verticalCenter
                            db: path.preampDb
                            auto: path.preampAuto
                        }
                    }
                    Row {
                        objectName: "signalCorrection"
                        visible: path.correctionModel !== ""
                        spacing: 7
                        width: parent.width
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Headphone correction, " + path.correctionModel
                        EqGlyph {
                            width: 14
                            height: 14
                            size: 14
                            strokeWidth: 1.75
                            glyph: "headphones"
                            color: Eq.dimGrey
                        }
                        Text {
                            width: parent.width - 21
                            text: path.correctionModel
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Eq.font(12.5)
                            color: "#C8C8D0"
                        }
                    }
                }
                trailing: NotOnSpeaker {
                    castController: path.castController
                    EqPowerButton {
                        on: path.eqOn
                        onToggle: () => path.toggleEq()
                        hintLines: card.hintLines
                    }
                }
            }

            Step {
                id: exclusiveStep
                objectName: "signalExclusive"
                visible: path.hasExclusive
                height: visible ? implicitHeight : 0
                title: "Exclusive mode"
                Dot {
                    id: exclusiveDot
                    parent: exclusiveStep.nodeBox
                    anchors.centerIn: parent
                    filled: path.exclusiveOn && !path.onSpeaker
                    fill: path.eqActive ? Eq.lime : path.codecColour
                }
                Text {
                    objectName: "signalExclusiveText"
                    text: path.onSpeaker ? "Not used on a speaker." : (path.exclusiveOn ? "On" : "Off")
                    textFormat: Text.PlainText
                    font: path.onSpeaker ? Eq.font(13) : Eq.font(13, 500)
                    color: path.onSpeaker ? Eq.mutedGrey : Eq.nearWhite
                    opacity: path.onSpeaker || path.exclusiveOn ? 1 : 0.45
                }
                trailing: NotOnSpeaker {
                    castController: path.castController
                    ExclusiveButton {
                        on: path.exclusiveOn
                        onToggle: () => path.toggleExclusive()
                    }
                }
            }

            Step {
                id: outputStep
                objectName: "signalOutput"
                title: "Output"
                EqOutputNode {
                    id: outputNode
                    parent: outputStep.nodeBox
                    anchors.centerIn: parent
                    glyph: path.outputGlyph
                    playing: path.playing && !path.muted
                    muted: path.muted
                }
                Row {
                    spacing: 8
                    width: parent.width
                    Text {
                        objectName: "signalOutputName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width - (chip.visible ? chip.width + 8 : 0))
                        text: path.outputName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Eq.font(13, 500)
                        color: Eq.nearWhite
                    }
                    BitPerfectChip {
                        id: chip
                        anchors.verticalCenter: parent.verticalCenter
                        visible: path.bitPerfectShown
                        reasons: path.reasons
                        accent: path.codecColour
                    }
                }
            }
        }
    }
}
