import QtQuick
import Kestrand

// The equalizer popover with its band tray open on a bell: the tone knobs, the keys, the Stereo
// and Mode choices, and the dynamics side disabled.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 1200, gain: 3.5, q: 1.41 }, { freq: 120, gain: -3, q: 1.4 },
                         { freq: 8000, gain: 2, shape: "highshelf", q: 0.7 }], { on: true, tray: true, solo: 0 })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
