import QtQuick
import Kestrand

// The Milkdrop view where no visualizer plug-in answers: the one sentence on black.
Rectangle {
    width: 960
    height: 540
    color: "black"
    MilkdropView {
        anchors.fill: parent
    }
}
