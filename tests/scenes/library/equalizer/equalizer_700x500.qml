import QtQuick
import Kestrand

// The equalizer popover in a 700×500 window: the panel scaled down to fit with 8 to spare.
LibraryShell {
    width: 700
    height: 500
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 80, gain: 4 }, { freq: 3000, gain: -3, q: 2 }], { on: true })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
