import QtQuick
import Kestrand

// The speed of the audiobook that plays, in the transport row in place of shuffle: its short
// label, lime away from normal speed; a press opens the speed menu under it, the wheel moves the
// speed by one step.
FxIconButton {
    id: button
    objectName: "bookSpeedButton"

    property QtObject service: null
    property real size: 34
    readonly property alias model: controls

    boxSize: size
    overlayText: controls.speedText
    tooltip: "Speed"
    tipSide: "top"
    active: controls.speedActive
    action: () => button.openMenu()

    BookControlsModel {
        id: controls
        service: button.service
    }

    function openMenu() {
        if (button.width <= 0 || button.height <= 0) return
        FxMenuHost.showBelow(button, controls.speedMenu(), {
            minWidth: 120,
            listenable: controls,
            rebuild: () => button && button.visible ? controls.speedMenu() : []
        })
    }

    WheelHandler {
        objectName: "bookSpeedWheel"
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => controls.wheel(event.angleDelta.y > 0)
    }
}
