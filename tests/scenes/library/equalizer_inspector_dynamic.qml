import QtQuick
import Kestrand

// The band tray on a dynamic bell while the track plays: the threshold meter and the range,
// attack and release knobs live, the band meter's levels in the meter's columns.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 250, gain: 2, q: 1.2, dyn: true, threshold: -24, range: -6 },
                         { freq: 3000, gain: -2, q: 2 }], { on: true, tray: true })
        world.play()
    }
    Timer { interval: 1500; running: true; onTriggered: EqPopover.show() }
}
