import QtQuick
import Kestrand

// The visualizer over a 1280 × 720 page area in tunnel mode, as the shell opens it with Ctrl, Alt
// and Shift: the flight alone, since the plate shows only while the pointer is over the panel
// (the screen tests save it with the plate up).
Item {
    width: 1280
    height: 720
    // The flight never settles.
    readonly property bool endless: true
    VisualizerPanel {
        anchors.fill: parent
        ownScene: true
    }
}
