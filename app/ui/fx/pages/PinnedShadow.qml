import QtQuick
import Kestrand

// The shade under a pinned header while content passes beneath it; `overlap` is how far the
// content has moved under the header.
Item {
    id: shadow
    property real overlap: 0
    readonly property real strength: FxKit.shadeStrength(overlap)
    height: 14
    visible: overlap > 0
    z: 10
    ShadeBand {
        anchors.fill: parent
        strength: shadow.strength
    }
}
