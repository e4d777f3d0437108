import QtQuick
import Kestrand

// The compact window at 400 by 640 while Harbour Lights plays: now playing with the folder's
// cover as the root pane, the bar of controls below.
CollapsedPlayer {
    width: 400
    height: 640
    // The time moves on with the track.
    readonly property bool endless: true
    Component.onCompleted: world.play()
}
