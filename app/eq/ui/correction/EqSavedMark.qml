import QtQuick
import Kestrand

// The green tick beside what was just saved: at full strength while `fresh`, which its owner
// holds for 10 seconds after each save, then fading away over 400 ms.
EqGlyph {
    id: mark
    objectName: "eqSavedMark"

    property bool fresh: true

    width: 14
    height: 14
    size: 14
    strokeWidth: 2.2
    glyph: "check"
    color: Eq.green
    opacity: fresh ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 400 } }
    Accessible.role: Accessible.StaticText
    Accessible.name: "Saved"
    Accessible.ignored: !mark.fresh
}
