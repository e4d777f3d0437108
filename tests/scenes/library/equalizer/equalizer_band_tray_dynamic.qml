import QtQuick
import Kestrand

// The band tray on a dynamic bell: the threshold meter with its marker at −24 dB and the range,
// attack and release knobs, live where this build's filters can make a band dynamic; otherwise
// Mode shows the reason and the dynamics side stays dimmed.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 250, gain: 2, q: 1.2, dyn: true, threshold: -24, range: -6 },
                         { freq: 3000, gain: -2, q: 2 }], { on: true, tray: true })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
