import QtQuick
import Kestrand

// The band tray on a low cut that is switched off: Slope in place of Q, the slope key live, the
// gain knob showing "—", Mode disabled, and the on key's faint red tint.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 80, shape: "lowcut", slope: 48, bandOn: false, dyn: true },
                         { freq: 2000, gain: 3 }], { on: true, tray: true })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
