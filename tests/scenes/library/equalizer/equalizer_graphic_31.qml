import QtQuick
import Kestrand

// The equalizer popover in the graphic view of 31 sliders, the curve of three bands made into it.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 60, gain: 6, q: 0.8 }, { freq: 1000, gain: -4, q: 1.5 }, { freq: 8000, gain: 5, q: 0.9 }],
                        { on: true, view: "graphic31" })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
