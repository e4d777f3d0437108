import QtQuick
import Kestrand

// The compact window at 960 by 600 while Harbour Lights plays: now playing in the left column
// beside the pane column, the bar of controls below.
CollapsedPlayer {
    width: 960
    height: 600
    // The time and the playing row's bars move on with the track.
    readonly property bool endless: true
    Component.onCompleted: world.play()
}
