import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kestrand

// The compact player's speaker button. A click opens a small vertical volume panel above it in
// the window's top layer, and closes it again; a press anywhere outside the panel or Escape
// closes it too. The wheel over the button changes the volume without opening the panel. The
// volume is the player's effective one, the speaker's while casting.
Item {
    id: control
    objectName: "volumePopButton"

    property QtObject service: null
    property real size: 36
    property bool reducedMotion: false
    readonly property alias model: pop
    readonly property bool panelOpen: pop.open

    implicitWidth: size
    implicitHeight: size

    VolumePopButtonModel {
        id: pop
        service: control.service
    }

    FxIconButton {
        objectName: "volumePopIcon"
        anchors.fill: parent
        boxSize: control.size
        iconSize: control.size / 2
        icon: pop.icon
        color: pop.tone === "accent" ? Fx.accent : pop.tone === "dim" ? Fx.dim : Fx.sub
        tooltip: pop.tip
        tipSide: "top"
        accessibleName: "Volume"
        action: () => pop.toggleOpen()
    }

    // The wheel over the button; it takes no presses.
    MouseArea {
        objectName: "volumePopWheel"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            wheel.accepted = true
            pop.wheel(wheel.pixelDelta, wheel.angleDelta)
        }
    }

    Loader {
        id: layer
        objectName: "volumePanelLayer"
        parent: control.Overlay.overlay
        active: pop.open && parent !== null
        anchors.fill: parent
        z: 9000
        sourceComponent: VolumePanel {}
    }
    // A button that leaves the window (its host goes) takes its panel along.
    onVisibleChanged: if (!visible) pop.close()

    component VolumePanel: FocusScope {
        id: panelLayer
        focus: true
        Component.onCompleted: forceActiveFocus()
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            pop.close()
        }

        // The see-through layer under the panel: a press anywhere on it closes the panel and goes
        // no further.
        MouseArea {
            objectName: "volumePanelOutside"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onPressed: (mouse) => {
                mouse.accepted = true
                // After the press: the layer goes with the panel.
                Qt.callLater(pop.close)
            }
            onWheel: (wheel) => wheel.accepted = true
        }

        // The button's top centre in this layer, read again whenever the button or the window
        // moves or resizes.
        readonly property point anchorPoint: {
            control.x; control.y; control.width; panelLayer.width; panelLayer.height
            return control.mapToItem(panelLayer, control.width / 2, 0)
        }

        Item {
            id: panel
            objectName: "volumePanel"
            width: pop.sliderWidth
            height: pop.sliderHeight + 6 + 32 + 6
            x: Math.round(panelLayer.anchorPoint.x - width / 2)
            y: Math.round(panelLayer.anchorPoint.y - 6 - height)

            Loader {
                active: GraphicsInfo.api !== GraphicsInfo.Software
                anchors.fill: frame
                sourceComponent: DropShadow {
                    source: frame
                    verticalOffset: 8
                    radius: 24
                    samples: 33
                    color: "#80000000"
                }
            }
            Rectangle {
                id: frame
                anchors.fill: parent
                radius: 12
                color: Fx.raised
                border.width: 1
                border.color: Fx.line
            }
            // Presses on the panel never reach the layer under it.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: (wheel) => wheel.accepted = true
            }

            Item {
                id: slider
                objectName: "volumePanelSlider"
                width: pop.sliderWidth
                height: pop.sliderHeight

                Elastic {
                    id: elastic
                    maxStretch: 14
                    animationsOff: control.reducedMotion
                }
                Component.onDestruction: elastic.dispose()

                ElasticTrack {
                    objectName: "volumePanelTrack"
                    // The whole area, the track 8 px in from either end.
                    x: (parent.width - width) / 2
                    width: 16
                    height: parent.height
                    overhang: pop.trackInset
                    vertical: true
                    thumbAlways: true
                    elastic: elastic
                    value: pop.volume
                    fillColor: Fx.text
                    thumbColor: Fx.text
                    trackColor: Fx.raisedHigh
                }

                MouseArea {
                    id: gestures
                    objectName: "volumePanelArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    preventStealing: true
                    cursorShape: Qt.PointingHandCursor

                    property bool dragging: false
                    property real pressY: 0

                    onEntered: elastic.hover(true)
                    onExited: elastic.hover(false)
                    onPressed: (mouse) => {
                        pressY = mouse.y
                        pop.setVolumeAt(mouse.y)
                        elastic.press(true)
                    }
                    onPositionChanged: (mouse) => {
                        if (!pressed) return
                        if (!dragging && Math.abs(mouse.y - pressY) >= Qt.styleHints.startDragDistance) {
                            dragging = true
                            elastic.press(true)
                        }
                        if (!dragging) return
                        elastic.drag(pop.alongTrack(mouse.y),
                                     pop.trackLength)
                        pop.setVolumeAt(mouse.y)
                    }
                    onReleased: finish()
                    onCanceled: finish()
                    function finish() {
                        dragging = false
                        elastic.press(false)
                    }
                }
            }

            FxIconButton {
                objectName: "volumePanelMute"
                x: (parent.width - width) / 2
                y: pop.sliderHeight + 6
                boxSize: 32
                iconSize: 17
                icon: pop.icon
                color: pop.muted ? Fx.dim : "transparent"
                tooltip: pop.muteTip
                tipSide: "right"
                accessibleName: pop.muteTip
                action: () => pop.toggleMute()
            }
        }
    }
}
