import QtQuick
import QtQuick.Controls
import Kestrand

// The app frame: the page stack with the launch as its home, inside the live-resize box and the
// resize edges. The equalizer's shortcut wraps it, so that its keys work wherever the focus is;
// the second windows' host will wrap it once it exists.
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

            EqShortcut {
                objectName: "eqShortcut"
                anchors.fill: parent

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
}
