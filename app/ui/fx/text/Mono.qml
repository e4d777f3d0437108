import QtQuick
import Kestrand

// One line of monospaced text; too long a text is clipped, never wrapped.
FxText {
    property real size: 11
    property color tint: Fx.sub
    property int weight: 500
    style: Fx.monoAt(size, tint, weight)
    wrapMode: Text.NoWrap
    maximumLineCount: 1
    clip: true
}
