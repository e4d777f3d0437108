import QtQuick
import Kestrand

// The correction menu on its "All" tab: a correction from the headphone database in use, and
// the headphone search under the tabs.
LibraryShell {
    id: scene
    property bool settled: false
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        world.equalizer([{ freq: 120, gain: 3 }, { freq: 4000, gain: -2.5, q: 2 }], {
            on: true,
            correction: { model: "Tarsen HD 610", source: "AutoEq \u00B7 Bench Lab" }
        })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
    Timer {
        interval: 100
        repeat: true
        running: !scene.settled
        onTriggered: scene.settled = world.openEqMenu("correction", { tab: "all" })
    }
}
