import QtQuick
import Kestrand

// The tunnel flight at the fastest speed setting with nothing playing: it drifts on its own clock
// in the colour of the default ink.
Rectangle {
    width: 1280
    height: 720
    color: "black"
    TunnelView {
        anchors.fill: parent
        speed: 5
    }
}
