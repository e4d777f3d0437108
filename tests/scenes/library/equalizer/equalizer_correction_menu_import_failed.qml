import QtQuick
import Kestrand

// The correction menu on its "Import a file" tab after a file that could not be read: the
// drop zone, the note, the sources that write such files, and a switched-off correction of a
// 300-character right-to-left and HTML-looking name in the card.
LibraryShell {
    id: scene
    property bool settled: false
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        let hostile = "<b>Loud</b> &amp; <i>clear</i> \u05E2\u05E8\u05D1 \u05D8\u05D5\u05D1 \u0645\u0633\u0627\u0621 "
        while (hostile.length < 300) hostile += "\u0627\u0644\u062E\u064A\u0631 <br/> "
        world.equalizer([{ freq: 120, gain: 3 }], {
            on: true,
            correction: { model: hostile.substring(0, 300), source: "<i>config.txt</i>", on: false }
        })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
    Timer {
        interval: 100
        repeat: true
        running: !scene.settled
        onTriggered: scene.settled = world.openEqMenu("correction", { tab: "import", import: "/nonexistent/Missing ParametricEQ.txt" })
    }
}
