import QtQuick
import Kestrand

// The visualizer over a 1280 × 720 page area in tunnel mode with the pointer over it: the flight
// and, bottom left, the plate with the Rotate and Mouse switches and the speed knob.
Item {
    width: 1280
    height: 720
    // The flight never settles.
    readonly property bool endless: true
    VisualizerPanel {
        id: panel
        anchors.fill: parent
        ownScene: true
        Component.onCompleted: panel.model.hovered = true
    }
}
