import QtQuick
import Kestrand

// The correction menu on its "Yours" tab: the user's saved correction in use in the card, its
// row ticked among others with long, right-to-left and HTML-looking names, Save disabled.
LibraryShell {
    id: scene
    property bool settled: false
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        let hostile = "<b>Studio</b> &amp; <i>desk</i> \u05D0\u05D5\u05D6\u05E0\u05D9\u05D5\u05EA \u0633\u0645\u0627\u0639\u0627\u062A "
        while (hostile.length < 300) hostile += "\u0627\u0644\u0631\u0623\u0633 <br/> "
        world.equalizer([{ freq: 120, gain: 3 }, { freq: 4000, gain: -2.5, q: 2 }], {
            on: true,
            corrections: ["Desk cans", hostile.substring(0, 300), "\u05D0\u05D5\u05D6\u05E0\u05D9\u05D5\u05EA \u05D1\u05D9\u05EA"],
            correction: { model: "Desk cans", source: "Yours" }
        })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
    Timer {
        interval: 100
        repeat: true
        running: !scene.settled
        onTriggered: scene.settled = world.openEqMenu("correction")
    }
}
