import QtQuick
import Kestrand

// The equalizer popover with a preset named in 300 characters of right-to-left and HTML-looking
// text: plain text, cut short in its slot.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: {
        navigator.select("home")
        let name = "<b>Loud</b> &amp; <i>clear</i> \u05E2\u05E8\u05D1 \u05D8\u05D5\u05D1 \u0645\u0633\u0627\u0621 "
        while (name.length < 300) name += "\u0627\u0644\u062E\u064A\u0631 <br/> "
        world.equalizer([{ freq: 250, gain: 3 }, { freq: 5000, gain: -2.5, q: 2 }], { on: true, preset: name.substring(0, 300) })
    }
    Timer { interval: 1; running: true; onTriggered: EqPopover.show() }
}
