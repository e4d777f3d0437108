import QtQuick
import Kestrand

// The levelling card: whether loudness levelling is on and whether it levels by track or by
// album, the gain applied to the playing track on a meter from -12 to +12 dB against the gain
// wanted, why the applied one is smaller, and the measured and target loudness.
Rectangle {
    id: card

    property QtObject service: null
    property QtObject settings: null
    readonly property alias model: levels

    width: 264
    implicitHeight: column.implicitHeight + 32
    height: implicitHeight
    radius: 12
    color: Fx.panel
    border.width: 1
    border.color: Fx.line
    clip: true

    LevellingCardModel {
        id: levels
        service: card.service
        settings: card.settings
    }

    // A soft glow in the top-left corner while levelling is on.
    Rectangle {
        objectName: "levellingGlow"
        width: 180
        height: 120
        x: -60
        y: -60
        radius: 90
        color: Fx.accent
        opacity: levels.on ? 0.12 : 0
        Behavior on opacity { NumberAnimation { duration: 260 } }
    }

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 0

        Item {
            width: parent.width
            height: 20
            FxIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                size: 16
                icon: "audioLines"
                color: levels.on ? Fx.accentSoft : Fx.dim
            }
            FxText {
                x: 24
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.rowTitle
                text: "Volume leveling"
            }
            // The switch: a pill with its knob at the right while on.
            Rectangle {
                id: toggle
                objectName: "levellingSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 18
                radius: 9
                color: levels.on ? Fx.accent : Fx.raisedHigh
                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }
                Accessible.role: Accessible.CheckBox
                Accessible.name: "Volume leveling"
                Accessible.checked: levels.on
                Rectangle {
                    width: 14
                    height: 14
                    radius: 7
                    y: 2
                    x: levels.on ? parent.width - width - 2 : 2
                    color: levels.on ? "white" : Fx.sub
                    Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
                }
                Tap { anchors.fill: parent; action: () => levels.setOn(!levels.on) }
            }
        }

        Item { width: 1; height: 10 }

        // Track or album: a raised thumb under the chosen half.
        Rectangle {
            id: segments
            objectName: "levellingSegments"
            width: parent.width
            height: 26
            radius: 7
            color: Fx.raised
            opacity: levels.on ? 1 : 0.45
            enabled: levels.on
            Behavior on opacity { NumberAnimation { duration: 120 } }
            Rectangle {
                width: parent.width / 2 - 4
                height: parent.height - 4
                y: 2
                x: levels.byAlbum ? parent.width / 2 + 2 : 2
                radius: 5
                color: Fx.raisedHigh
                Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            }
            Repeater {
                model: [{ label: "Track", album: false }, { label: "Album", album: true }]
                Item {
                    required property var modelData
                    readonly property bool chosen: modelData.album === levels.byAlbum
                    x: modelData.album ? segments.width / 2 : 0
                    width: segments.width / 2
                    height: segments.height
                    Accessible.role: Accessible.Button
                    Accessible.name: "Level by " + modelData.label
                    Accessible.checked: chosen
                    FxText {
                        anchors.centerIn: parent
                        style: Fx.derive(Fx.label, 12, parent.chosen ? Fx.text : Fx.dim)
                        text: parent.modelData.label
                    }
                    FxSpinner {
                        objectName: "albumAnalysisSpinner"
                        visible: parent.modelData.album && levels.busy
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        size: 10
                        Accessible.name: "Analyzing the album"
                    }
                    Tap { anchors.fill: parent; action: () => levels.setByAlbum(parent.modelData.album) }
                }
            }
        }

        Item { width: 1; height: 14 }

        // The reading: the big figure, the text beside it, the meter and its scale.
        Item {
            width: parent.width
            height: Math.max(figure.implicitHeight, reading.implicitHeight)
            Mono {
                id: figure
                objectName: "levellingFigure"
                anchors.verticalCenter: parent.verticalCenter
                size: 22
                weight: 600
                tint: levels.levelled ? Fx.text : Fx.dim
                text: levels.figure
                Behavior on text {
                    SequentialAnimation {
                        NumberAnimation { target: figure; property: "opacity"; to: 0; duration: 90 }
                        PropertyAction {}
                        NumberAnimation { target: figure; property: "opacity"; to: 1; duration: 90 }
                    }
                }
            }
            FxText {
                objectName: "levellingUnit"
                visible: levels.levelled
                anchors.left: figure.right
                anchors.leftMargin: 3
                anchors.baseline: figure.baseline
                style: Fx.derive(Fx.small, 12, Fx.dim)
                text: "dB"
            }
            FxText {
                id: reading
                objectName: "levellingText"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 110
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                style: Fx.derive(Fx.small, 12, Fx.dim)
                text: levels.text
            }
        }

        Item { width: 1; height: 10 }

        Item {
            id: meter
            objectName: "levellingMeter"
            width: parent.width
            height: 14
            property real applied: levels.applied
            property real wanted: levels.wanted
            Behavior on applied { NumberAnimation { duration: 360; easing.type: Easing.OutCubic } }
            Behavior on wanted { NumberAnimation { duration: 360; easing.type: Easing.OutCubic } }
            readonly property real middle: width / 2
            function at(v) { return middle + Math.max(-12, Math.min(12, v)) / 12 * middle }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 6
                radius: 3
                color: Fx.raisedHigh
            }
            Rectangle {
                objectName: "meterWanted"
                visible: levels.levelled && Math.abs(meter.wanted - meter.applied) >= 0.05
                anchors.verticalCenter: parent.verticalCenter
                x: Math.min(meter.middle, meter.at(meter.wanted))
                width: Math.abs(meter.at(meter.wanted) - meter.middle)
                height: 6
                radius: 3
                color: Fx.accent
                opacity: 0.3
            }
            Rectangle {
                objectName: "meterApplied"
                visible: levels.levelled
                anchors.verticalCenter: parent.verticalCenter
                x: Math.min(meter.middle, meter.at(meter.applied))
                width: Math.abs(meter.at(meter.applied) - meter.middle)
                height: 6
                radius: 3
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: meter.applied >= 0 ? Qt.alpha(Fx.accent, 0.4) : Fx.accent }
                    GradientStop { position: 1; color: meter.applied >= 0 ? Fx.accent : Qt.alpha(Fx.accent, 0.4) }
                }
            }
            Rectangle {
                visible: levels.levelled
                width: 10
                height: 10
                radius: 5
                x: meter.at(meter.applied) - 5
                anchors.verticalCenter: parent.verticalCenter
                color: Fx.accent
                Rectangle { anchors.centerIn: parent; width: 4; height: 4; radius: 2; color: "white" }
            }
            Rectangle {
                x: meter.middle
                width: 1
                height: parent.height
                color: Fx.line
            }
        }

        Item { width: 1; height: 4 }

        Item {
            width: parent.width
            height: minus.implicitHeight
            Mono { id: minus; size: 10; tint: Fx.dim; text: "\u221212" }
            Mono { anchors.horizontalCenter: parent.horizontalCenter; size: 10; tint: Fx.dim; text: "0" }
            Mono { anchors.right: parent.right; size: 10; tint: Fx.dim; text: "+12" }
        }

        Item { width: 1; height: levels.measuredShown ? 10 : 0 }

        Rectangle {
            objectName: "loudnessRow"
            visible: levels.measuredShown
            width: parent.width
            height: visible ? 52 : 0
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Fx.line

            component Loudness: Column {
                property string label
                property string value
                property bool highlighted: false
                spacing: 2
                FxText { style: Fx.derive(Fx.small, 10, Fx.dim); text: parent.label.toUpperCase() }
                Row {
                    spacing: 4
                    Mono { size: 14; weight: 600; tint: parent.parent.highlighted ? Fx.accentSoft : Fx.text; text: parent.parent.value }
                    FxText { anchors.bottom: parent.bottom; style: Fx.derive(Fx.small, 10, Fx.dim); text: "LUFS" }
                }
            }
            Loudness {
                objectName: "measuredLoudness"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                label: "Measured"
                value: levels.measuredText
            }
            FxIcon {
                anchors.centerIn: parent
                width: 14
                height: 14
                size: 14
                icon: "chevronRight"
                color: Fx.dim
            }
            Loudness {
                objectName: "targetLoudness"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                label: "Target"
                value: levels.targetText
                highlighted: true
            }
        }
    }
}
