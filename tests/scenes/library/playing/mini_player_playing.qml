import QtQuick
import Kestrand

// The mini player's bar as its window shows it while Harbour Lights plays: the cover, the title
// and artist, the progress line along its foot.
Rectangle {
    width: 360
    height: 68
    color: Fx.base
    // The progress line moves on with the track.
    readonly property bool endless: true
    MiniPlayerBar {
        anchors.fill: parent
        storeTree: stores
        shown: true
    }
    Component.onCompleted: world.play()
}
