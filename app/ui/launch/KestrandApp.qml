import QtQuick
import QtQuick.Controls
import Kestrand

// The app frame: the page stack with the launch as its home, inside the live-resize box and the
// resize edges. The equalizer's shortcut and the second windows' host wrap it once they exist.
Item {
    id: app
    required property var launch
    required property var windowState
    required property var liveResize
    required property var screens

    LiveResizeBox {
        objectName: "liveResizeBox"
        anchors.fill: parent
        liveResize: app.liveResize

        ResizeEdges {
            anchors.fill: parent
            windowState: app.windowState

            StackView {
                id: pages
                objectName: "pages"
                anchors.fill: parent
                initialItem: Launch {
                    model: app.launch
                    screens: app.screens
                }
            }
        }
    }
}
