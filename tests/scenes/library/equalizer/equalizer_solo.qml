import QtQuick
import Kestrand

// The equalizer popover with the second band heard alone: its solo response filled in lime and
// the solo pill over the plot.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 80, gain: 4 }, { freq: 1200, gain: 5, q: 2 }, { freq: 8000, gain: -3 }],
                        { on: true, solo: 1 })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
