import QtQuick
import Kestrand

// The equalizer popover while the bypass is held: the total dashed grey, the flat lime line heard.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 60, gain: 5, shape: "lowshelf", q: 0.7 }, { freq: 900, gain: -3.5, q: 1.5 },
                         { freq: 7000, gain: 4, q: 1.2 }], { on: true, bypass: true })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
