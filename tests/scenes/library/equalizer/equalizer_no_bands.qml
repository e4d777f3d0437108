import QtQuick
import Kestrand

// The equalizer popover on a flat profile: no band yet, the plot waiting for a click.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([], { on: true })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
