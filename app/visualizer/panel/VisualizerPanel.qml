import QtQuick
import Kestrand

// The full-window visualizer over the library pages: the Milkdrop picture, or the tunnel flight
// when the shell forces it (`ownScene`) or the preferences choose it, with the control plate in
// the bottom-left corner. The plate shows while the pointer is over the panel, while the speed
// knob is in use and while the presets card is open; hidden, it takes no input and no focus.
Item {
    id: panel
    objectName: "visualizerPanel"

    // From the shell: the tunnel whatever kind the preferences choose, and the feature feed.
    property bool ownScene: false
    property var feed: null
    property var storeTree: typeof stores !== "undefined" ? stores : null

    readonly property alias model: panelState

    VisualizerPanelState {
        id: panelState
        stores: panel.storeTree
        feed: panel.feed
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
        FxEmpty {
            objectName: "milkdropNotHereYet"
            title: "Not here yet"
            hint: "MilkDrop presets will show here in a later version."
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
            visible: !panelState.tunnel
            spacing: 8
            PlateIcons {
                objectName: "rotationIcons"
                icons: [
                    { icon: "shuffle", tooltip: panelState.autoNextTip, onTap: () => panelState.toggleAutoNext(), on: panelState.autoNext },
                    { icon: "chevronLeft", tooltip: "Previous preset" },
                    { icon: "chevronRight", tooltip: "Next preset" }
                ]
            }
        }
    }
}
