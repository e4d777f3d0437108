import QtQuick
import Kestrand

// The compact window at 400 by 640 with nothing playing: now playing as the root pane, the bar below.
Item {
    width: 400
    height: 640
    CollapsedPlayer {
        anchors.fill: parent
        // The screens of this build that the player places, as the app's screen set gives them.
        screenSet: QtObject {
            function of(type) {
                switch (type) {
                case "CollapsedNowPlayingPane": return nowPane
                case "NowPlayingView": return nowView
                case "QueueCard": return queue
                case "VolumePopButton": return volume
                case "NowPlayingStrip": return strip
                default: return null
                }
            }
        }
    }
    Component { id: nowPane; CollapsedNowPlayingPane {} }
    Component { id: nowView; NowPlayingView {} }
    Component { id: queue; QueueCard {} }
    Component { id: volume; VolumePopButton {} }
    Component { id: strip; NowPlayingStrip {} }
}
