import QtQuick
import Kestrand

// A button over the trailing end of a chip (its clear cross, its direction glyph): a tap on it,
// or Space or Enter while it holds the keys, runs `run` instead of the chip's action. It is the
// Tab stop after its chip, with a round focus ring, and its tip shows below it. When its own key
// takes it away (a cross that clears what it stood for), the keys go back to the chip.
FxFocusable {
    id: part

    property var run: null
    property string tip: ""

    anchors.right: parent.right
    height: parent.height
    accessibleName: tip
    action: typeof run === "function" ? () => {
        const chip = part.parent
        const held = part.hasActiveFocus
        part.run()
        if (held && !part.hasActiveFocus && chip && chip.focusControl)
            chip.focusControl.forceActiveFocus(Qt.TabFocusReason)
    } : null

    FxFocusRing {
        shown: part.focused
        circle: true
    }
    FxTip {
        message: part.tip
        side: "bottom"
    }
}
