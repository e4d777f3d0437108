import QtQuick
import Kestrand

// The full-window visualizer over the library pages: the Milkdrop picture, or the tunnel flight
// when the shell forces it (`ownScene`) or the preferences choose it, with the control plate in
// the bottom-left corner. The plate shows while the pointer is over the panel, while the speed
// knob is in use and while the presets card is open; hidden, it takes no input and no focus.
Item {
    id: panel
    objectName: "visualizerPanel"
    // The flight's lines reach past any edge; nothing of the picture leaves the panel.
    clip: true

    // From the shell: the tunnel whatever kind the preferences choose, the feature feed and the
    // Milkdrop presets library.
    property bool ownScene: false
    property var feed: null
    property var presets: null
    property var storeTree: typeof stores !== "undefined" ? stores : null

    readonly property alias model: panelState

    VisualizerPanelState {
        id: panelState
        stores: panel.storeTree
        feed: panel.feed
        presets: panel.presets
        forceTunnel: panel.ownScene
    }

    Accessible.role: Accessible.Pane
    Accessible.name: "Visualizer"

    HoverHandler {
        id: hover
        onHoveredChanged: panelState.hovered = hovered
        onPointChanged: if (hovered) panelState.hovered = true
    }

    // The picture.
    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    Loader {
        id: picture
        objectName: "visualizerPicture"
        anchors.fill: parent
        sourceComponent: panelState.tunnel ? tunnelPicture : milkdropPicture
    }
    Component {
        id: tunnelPicture
        TunnelView {
            objectName: "tunnelView"
            speed: panelState.speed
            mouse: panelState.mouse
            roll: panelState.roll
            reduceMotion: SystemMotion.reduced
            Component.onCompleted: panelState.prepareTunnel(this)
        }
    }
    Component {
        id: milkdropPicture
        Item {
            // The library is ready and holds presets: the Milkdrop view.
            Loader {
                anchors.fill: parent
                active: panelState.ready && !panelState.empty
                sourceComponent: MilkdropView {
                    presets: panel.presets
                    autoNext: panelState.autoNext
                    reduceMotion: SystemMotion.reduced
                }
            }
            // Ready but empty: the way to add presets.
            Column {
                objectName: "milkdropEmpty"
                visible: panelState.empty
                anchors.centerIn: parent
                spacing: 12
                FxText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    style: Fx.derive(Fx.body, 14, "#A9A6B1")
                    text: "No MilkDrop presets yet."
                }
                PlateButton {
                    objectName: "addPresetsButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: "Add presets"
                    semanticLabel: "Add MilkDrop presets"
                    onTap: () => panelState.openPanel(true)
                }
            }
            // Not ready: black, with the unpacking's progress while the shipped presets unpack.
            Row {
                objectName: "milkdropUnpacking"
                visible: !panelState.ready && panelState.unpacking
                anchors.centerIn: parent
                spacing: 10
                FxSpinner {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 14
                }
                FxText {
                    objectName: "unpackText"
                    anchors.verticalCenter: parent.verticalCenter
                    style: Fx.derive(Fx.body, 14, "#A9A6B1")
                    text: panelState.unpackText
                }
            }
        }
    }

    // The presets card over the Milkdrop picture, and beneath it a layer that closes it on a
    // click anywhere else.
    MouseArea {
        objectName: "presetsCardCatcher"
        anchors.fill: parent
        visible: !panelState.tunnel && panelState.presetsOpen
        onPressed: panelState.closePanel()
    }
    Loader {
        id: card
        objectName: "presetsCardSlot"
        x: 20
        y: 16
        height: Math.max(0, panel.height - 16 - 60)
        active: !panelState.tunnel && panelState.presetsOpen
        sourceComponent: MilkdropPresetsPanel {
            presets: panel.presets
            importing: panelState.importing
            onClose: () => panelState.closePanel()
        }
    }

    // The control plate, topmost.
    Item {
        id: plate
        objectName: "visualizerPlate"
        x: 20
        y: panel.height - 20 - height
        width: panelState.tunnel ? tunnelPlate.implicitWidth : Math.max(0, panel.width - 40)
        height: panelState.tunnel ? tunnelPlate.implicitHeight : 32
        opacity: panelState.plateShown ? 1 : 0
        visible: opacity > 0
        enabled: panelState.plateShown
        Behavior on opacity {
            enabled: !SystemMotion.reduced
            NumberAnimation { duration: 180 }
        }

        Column {
            id: tunnelPlate
            objectName: "tunnelPlate"
            visible: panelState.tunnel
            spacing: 8
            LedSwitch {
                objectName: "rotateSwitch"
                anchors.horizontalCenter: parent.horizontalCenter
                label: "Rotate"
                semanticLabel: "Camera rotates"
                value: panelState.roll
                onChanged: (on) => panelState.setRoll(on)
            }
            LedSwitch {
                objectName: "mouseSwitch"
                anchors.horizontalCenter: parent.horizontalCenter
                label: "Mouse"
                semanticLabel: "Mouse moves the camera"
                value: panelState.mouse
                onChanged: (on) => panelState.setMouse(on)
            }
            SpeedKnob {
                anchors.horizontalCenter: parent.horizontalCenter
                value: panelState.speed
                count: 6
                defaultValue: 3
                onChanged: (position) => panelState.setSpeed(position)
                onActive: (active) => { panelState.knobActive = active }
            }
        }

        Row {
            id: milkdropPlate
            objectName: "milkdropPlate"
            width: parent.width
            visible: !panelState.tunnel
            spacing: 8
            PlateIcons {
                id: rotationIcons
                objectName: "rotationIcons"
                icons: [
                    { icon: "shuffle", tooltip: panelState.autoNextTip, onTap: () => panelState.toggleAutoNext(), on: panelState.autoNext },
                    { icon: "chevronLeft", tooltip: "Previous preset", onTap: panelState.canGoBack ? () => panelState.previous() : undefined },
                    { icon: "chevronRight", tooltip: "Next preset", onTap: panelState.canGoOn ? () => panelState.next() : undefined }
                ]
            }
            PlateIcons {
                id: markIcons
                objectName: "markIcons"
                visible: panelState.hasCurrent
                icons: [
                    panelState.favorite
                        ? { icon: "starFilled", tooltip: "Remove from favorites", onTap: () => panelState.toggleFavorite(), color: PlateLook.favorite }
                        : { icon: "star", tooltip: "Add to favorites", onTap: () => panelState.toggleFavorite() },
                    { icon: "eyeOff", tooltip: "Hide this preset", onTap: () => panelState.hideCurrent() }
                ]
            }
            PresetNameButton {
                label: panelState.presetName
                open: panelState.presetsOpen
                room: milkdropPlate.width - rotationIcons.width - 8 - (markIcons.visible ? markIcons.width + 8 : 0)
                onTap: () => panelState.presetsOpen ? panelState.closePanel() : panelState.openPanel(false)
            }
        }
    }
}
