import QtQuick
import Kestrand

// The graphic view over bands it cannot show: the card offering to make graphic bands.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 100, gain: 15, q: 1 }, { freq: 4000, gain: -3, q: 3 }], { on: true, view: "graphic" })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
