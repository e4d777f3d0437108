import QtQuick
import Kestrand

// A read-only value of an inspector row, such as a path or an audio format: one line ending in an
// ellipsis, monospaced or in the body face, bright when strong. At least 30 high.
FxText {
    property bool mono: false
    property bool strong: true

    height: 30
    style: mono ? Fx.monoAt(13, strong ? Fx.text : Fx.sub) : Fx.derive(Fx.row, 13.5, strong ? Fx.text : Fx.sub)
    elide: Text.ElideRight
    maximumLineCount: 1
}
