import QtQuick
import Kestrand

// The compact player's now-playing pane at 360 by 640 with nothing playing.
Rectangle {
    width: 360
    height: 640
    color: Fx.base
    NowPlayingView {
        anchors.fill: parent
        standalone: true
    }
}
