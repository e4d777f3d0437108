import QtQuick
import QtQuick.Controls
import Kestrand

// The mute button with an optional volume slider. Resting the pointer on it opens the levelling
// card above it; the card stays while the pointer is on the control or the card, and a button
// held on the control keeps it as it is.
Item {
    id: control

    property QtObject service: null
    property real sliderWidth: 0
    property QtObject settings: null
    property QtObject castController: null
    property string tipSide: "top"
    readonly property alias model: volume
    readonly property alias hover: hover
    readonly property bool cardShown: hover.shown

    implicitWidth: sliderWidth > 0 ? 32 + sliderWidth : 28
    implicitHeight: 28

    VolumeControlModel {
        id: volume
        service: control.service
    }

    LevellingHover {
        id: hover
        settings: control.settings
        castController: control.castController
        onScreen: control.visible && control.Window.window !== null
    }

    FxIconButton {
        objectName: "muteButton"
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        boxSize: 28
        iconSize: 18
        icon: volume.muted ? "volumeMuted" : "volume"
        color: volume.muted ? Fx.dim : "transparent"
        // No tip while the levelling card is shown.
        tooltip: hover.shown ? "" : volume.muteTip
        tipSide: control.tipSide
        accessibleName: volume.muted ? "Unmute" : "Mute"
        action: () => volume.toggleMute()
    }

    SeekBar {
        objectName: "volumeSlider"
        visible: control.sliderWidth > 0
        x: 32
        width: control.sliderWidth
        height: control.height
        hitMargin: 8
        value: volume.volume
        color: Fx.sub
        stretch: 14
        dragLimit: 1
        onSeek: (fraction) => volume.setVolume(fraction)
    }

    // The pointer over the control (and 8 px beyond its right end with a slider), and the buttons
    // held on it, watched without taking them from the controls. It lies over them: the controls
    // below take hover for themselves, and the handlers here only watch.
    Item {
        objectName: "volumeHoverArea"
        x: 0
        z: 1
        width: control.width + (control.sliderWidth > 0 ? 8 : 0)
        height: control.height
        HoverHandler {
            onHoveredChanged: hover.overControl(hovered)
        }
        PointHandler {
            acceptedButtons: Qt.AllButtons
            grabPermissions: PointerHandler.ApprovesTakeOverByAnything
            onActiveChanged: active ? hover.buttonDown() : hover.buttonUp()
        }
    }

    // The card's motion: 200 ms in, 130 ms out, then its layer goes.
    property real opening: 0
    NumberAnimation {
        id: openingIn
        target: control
        property: "opening"
        to: 1
        duration: 200
    }
    NumberAnimation {
        id: openingOut
        target: control
        property: "opening"
        to: 0
        duration: 130
        onFinished: hover.closed()
    }
    Connections {
        target: hover
        function onChanged() {
            if (hover.shown && hover.forward) { openingOut.stop(); openingIn.restart() }
            else if (hover.shown && !hover.forward) { openingIn.stop(); openingOut.restart() }
        }
    }
    readonly property real eased: 1 - Math.pow(1 - opening, 3)

    Loader {
        id: cardLayer
        objectName: "levellingLayer"
        parent: control.Overlay.overlay
        active: hover.shown && parent !== null
        z: 900
        sourceComponent: LevellingCard {
            objectName: "levellingCard"
            service: control.service
            settings: control.settings
            readonly property point corner: control.mapToItem(cardLayer.parent, control.width, 0)
            x: corner.x + 10 - width
            y: corner.y - 10 - height + (1 - control.eased) * 8
            opacity: control.eased
            scale: 0.96 + 0.04 * control.eased
            transformOrigin: Item.BottomRight
            HoverHandler {
                onHoveredChanged: hover.overCard(hovered)
            }
        }
    }
}
