import QtQuick
import Kestrand

// The visualizer in its Milkdrop mode with the pointer over it: the picture's place and the plate
// with the auto-next, previous and next buttons.
Item {
    width: 1280
    height: 720
    VisualizerPanel {
        id: panel
        anchors.fill: parent
        Component.onCompleted: panel.model.hovered = true
    }
}
