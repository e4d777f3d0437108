import QtQuick
import Kestrand

// The sleep timer of the audiobook that plays, in the transport row in place of repeat: a moon,
// lime while a timer runs, whose tip says when playback stops; a press opens the sleep menu.
FxIconButton {
    id: button
    objectName: "bookSleepButton"

    property QtObject service: null
    property real size: 34
    readonly property alias model: controls

    boxSize: size
    icon: "sleep"
    tooltip: controls.sleepTip
    tipSide: "top"
    active: controls.sleepActive
    action: () => button.openMenu()

    BookControlsModel {
        id: controls
        service: button.service
    }

    function openMenu() {
        if (button.width <= 0 || button.height <= 0) return
        FxMenuHost.showBelow(button, controls.sleepMenu(), {
            minWidth: 200,
            listenable: controls,
            rebuild: () => button && button.visible ? controls.sleepMenu() : []
        })
    }
}
