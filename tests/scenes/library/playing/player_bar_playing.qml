import QtQuick
import Kestrand

// The player bar while Harbour Lights of Tidewater plays: the folder's cover, the title, the
// seek row moving on, the transport with its pause button, the volume.
Rectangle {
    width: 1280
    height: 120
    color: Fx.base
    // The time and the seek row move on with the track.
    readonly property bool endless: true
    NowPlayingBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
    Component.onCompleted: world.play()
}
