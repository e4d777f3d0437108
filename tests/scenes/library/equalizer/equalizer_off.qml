import QtQuick
import Kestrand

// The equalizer popover while the equalizer is off: everything under the header dimmed.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 90, gain: 5 }, { freq: 1500, gain: -4, q: 2 }, { freq: 9000, gain: 3 }], { on: false })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
