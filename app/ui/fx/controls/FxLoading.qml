import QtQuick
import Kestrand

// A page that is loading: a small dim spinner in the middle.
Item {
    FxSpinner {
        anchors.centerIn: parent
        size: 22
        stroke: 2
        color: Fx.dim
    }
}
