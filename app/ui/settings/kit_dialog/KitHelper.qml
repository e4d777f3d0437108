import QtQuick
import Kestrand

// A guidance line of a form; a failing one is drawn in the danger colour.
FxText {
    objectName: "kitHelper"
    property bool error: false
    style: Fx.derive(Fx.row, 13, error ? "#FF9E9E" : "#8C8995")
    lineHeight: 19
    wrapMode: Text.Wrap
}
