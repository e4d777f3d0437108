import QtQuick
import Kestrand

// The equalizer popover over the library shell: on, six bands shaping the curve, the first
// selected, its bandwidth shaded.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 40, gain: 4.5, shape: "lowshelf", q: 0.7 },
                         { freq: 120, gain: -3, q: 1.4 },
                         { freq: 700, gain: 2.5, q: 1.2 },
                         { freq: 2400, gain: -4.5, q: 2 },
                         { freq: 6500, gain: 3.5, q: 1 },
                         { freq: 14000, gain: 5, shape: "highshelf", q: 0.7 }], { on: true, preset: "Evening" })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
