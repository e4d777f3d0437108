import QtQuick
import Kestrand

// The response plot: the grid, the spectrum, the curves, the dynamic bands' movement and the
// graphic sliders or the band points and range handles, dimmed while the equalizer is off; over
// them, undimmed, the status pill, the legend, the plot controls, the card of bands that do not
// fit the graphic view and the layer switch.
Item {
    id: plot

    property EqPanelState panelState: null
    property Item view: null
    readonly property EqPanelState s: panelState

    width: s ? s.plotWidth : 880
    height: s ? s.plotHeight : 260
    Component.onCompleted: if (s) s.plot = plot

    EqBandIndexes {
        id: indexes
        count: plot.s ? plot.s.bandCount : 0
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Eq.plot
    }

    Item {
        id: layers
        objectName: "eqPlotLayers"
        anchors.fill: parent
        clip: true
        opacity: plot.s && plot.s.on ? 1 : 0.45
        Behavior on opacity { NumberAnimation { duration: 150 } }

        EqGridView {
            anchors.fill: parent
            dbScale: plot.s ? plot.s.scale : 12
        }
        Loader {
            objectName: "eqSpectrumSlot"
            anchors.fill: parent
            sourceComponent: plot.view ? plot.view.region("EqSpectrumView") : null
            onLoaded: if (item.hasOwnProperty("panelState")) item.panelState = plot.s
        }
        EqCurvesView {
            id: curves
            objectName: "eqCurves"
            anchors.fill: parent
            panel: plot.s
        }
        EqDynamicView {
            id: dynamics
            objectName: "eqDynamics"
            anchors.fill: parent
            panel: plot.s
            visible: wanted
        }
        Repeater {
            model: plot.s && plot.s.showSliders ? indexes : null
            EqGraphicSlider {
                required property int band
                objectName: "g" + band
                bandIndex: band
                panelState: plot.s
            }
        }
        Item {
            objectName: "eqAddBand"
            anchors.fill: parent
            visible: plot.s ? plot.s.points : false
            Accessible.role: Accessible.Button
            Accessible.name: "Add a band here"
            HoverHandler { cursorShape: Qt.CrossCursor }
            TapHandler {
                acceptedButtons: Qt.LeftButton
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: (eventPoint) => plot.s.addBandAtPlot(eventPoint.position.x, eventPoint.position.y)
            }
        }
        Repeater {
            model: plot.s && plot.s.points ? indexes : null
            EqRangeEnd {
                required property int band
                objectName: "r" + band
                bandIndex: band
                panelState: plot.s
            }
        }
        FocusScope {
            objectName: "eqPoints"
            anchors.fill: parent
            visible: plot.s ? plot.s.points : false
            Repeater {
                model: plot.s && plot.s.points ? indexes : null
                EqBandPoint {
                    required property int band
                    objectName: "p" + band
                    bandIndex: band
                    panelState: plot.s
                    view: plot.view
                }
            }
        }
    }

    // The status pill.
    Rectangle {
        objectName: "eqStatusPill"
        visible: plot.s ? plot.s.statusText !== "" : false
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        height: 30
        width: statusRow.implicitWidth + 28
        radius: 15
        color: Eq.panel
        border.width: 1
        border.color: Eq.border
        Row {
            id: statusRow
            anchors.centerIn: parent
            spacing: 8
            EqDot {
                anchors.verticalCenter: parent.verticalCenter
                size: 7
                color: plot.s ? plot.s.statusDot : Eq.inactiveGrey
            }
            Text {
                objectName: "eqStatusText"
                anchors.verticalCenter: parent.verticalCenter
                text: plot.s ? plot.s.statusText : ""
                textFormat: Text.PlainText
                font: Eq.font(12.5, 500)
                color: Eq.nearWhite
            }
        }
    }

    // The legend, while the edited profile has a correction.
    Rectangle {
        objectName: "eqLegend"
        visible: plot.s ? plot.s.hasCorrection : false
        x: 44
        y: 8
        height: 24
        width: legendRow.implicitWidth + 20
        radius: 7
        color: Qt.rgba(Eq.panel.r, Eq.panel.g, Eq.panel.b, 0.85)
        Row {
            id: legendRow
            anchors.centerIn: parent
            spacing: 12
            Row {
                spacing: 6
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 3; radius: 1.5; color: plot.s ? plot.s.totalColor : Eq.inactiveGrey }
                Text { anchors.verticalCenter: parent.verticalCenter; text: "Total"; textFormat: Text.PlainText; font: Eq.font(11.5); color: Eq.mutedGrey }
            }
            Row {
                spacing: 6
                EqDashSwatch { anchors.verticalCenter: parent.verticalCenter; color: plot.s ? plot.s.legendCorrectionColour : Eq.darkGrey }
                Text { anchors.verticalCenter: parent.verticalCenter; text: plot.s ? plot.s.legendCorrection : ""; textFormat: Text.PlainText; font: Eq.font(11.5); color: Eq.mutedGrey }
            }
            Row {
                spacing: 6
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 2; color: Eq.presetGrey }
                Text { anchors.verticalCenter: parent.verticalCenter; text: "Preset"; textFormat: Text.PlainText; font: Eq.font(11.5); color: Eq.mutedGrey }
            }
        }
    }

    // The plot controls: the number of graphic bands while no points show, and the scale.
    Row {
        objectName: "eqPlotControls"
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 8
        spacing: 8
        EqSeg {
            objectName: "eqBandCount"
            visible: plot.s ? !plot.s.points : false
            label: "Number of bands"
            options: [{ value: 10, label: "10" }, { value: 15, label: "15" }, { value: 31, label: "31" }]
            value: plot.s ? plot.s.count : 10
            onChanged: (count) => plot.s.chooseCount(count)
            optionHeight: 22; padding: 9; radius: 8; optionRadius: 6; size: 11.5; mono: true
        }
        EqSeg {
            objectName: "eqScale"
            label: "Scale"
            options: [{ value: 12, label: "\u00B112" }, { value: 24, label: "\u00B124" }]
            value: plot.s ? plot.s.scale : 12
            onChanged: (scale) => plot.s.chooseScale(scale)
            optionHeight: 22; padding: 9; radius: 8; optionRadius: 6; size: 11.5; mono: true
        }
    }

    // The card of bands that the graphic view cannot show, over a veil that takes every click.
    Rectangle {
        objectName: "eqBlockedCard"
        visible: plot.s ? plot.s.blocked : false
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(Eq.plot.r, Eq.plot.g, Eq.plot.b, 0xB8 / 255)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
        Rectangle {
            anchors.centerIn: parent
            width: 420
            height: cardColumn.implicitHeight + 40
            radius: 12
            color: Eq.raised
            border.width: 1
            border.color: Eq.border
            Column {
                id: cardColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 12
                Text {
                    width: parent.width
                    text: plot.s ? plot.s.blockedTitle : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Eq.font(14, 600)
                    color: Eq.nearWhite
                }
                Text {
                    objectName: "eqBlockedText"
                    width: parent.width
                    text: plot.s ? plot.s.blockedText : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeight: 1.3
                    font: Eq.font(12.5)
                    color: Eq.dimGrey
                }
                Row {
                    spacing: 8
                    EqPillButton {
                        objectName: "eqMakeGraphic"
                        height: 32
                        padding: 14
                        weight: 550
                        text: plot.s ? plot.s.makeLabel : ""
                        fill: Eq.violetDark
                        border: Eq.violetEdge
                        color: Eq.paleViolet
                        onPress: () => plot.s.makeGraphicBands()
                    }
                    EqPillButton {
                        objectName: "eqBackToParametric"
                        height: 32
                        padding: 14
                        weight: 550
                        text: "Back to Parametric"
                        onPress: () => plot.s.backToParametric()
                    }
                }
            }
        }
    }

    // The layer switch, while the edited profile has a correction.
    EqSeg {
        objectName: "eqLayerSwitch"
        visible: plot.s ? plot.s.hasCorrection : false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        label: "Edit"
        options: [{ value: "preset", label: "EQ", tip: "Edit the preset" },
                  { value: "correction", label: "", glyph: "headphones", semantics: "Headphone correction",
                    tip: "Edit the headphone correction" }]
        value: plot.s && plot.s.correctionLayer ? "correction" : "preset"
        onChanged: (layer) => plot.s.chooseLayer(layer)
        optionHeight: 22; padding: 9; radius: 8; optionRadius: 6; size: 11.5; mono: true
    }
}
