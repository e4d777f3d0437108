import QtQuick
import Kestrand

// A section label: the text upper-cased in the label style.
FxText {
    property string label: ""
    style: Fx.label
    text: label.toUpperCase()
}
