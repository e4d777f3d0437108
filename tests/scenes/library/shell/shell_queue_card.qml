import QtQuick
import Kestrand

// The queue card open over Albums: the paused track of Tidewater and the four after it, with their covers.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: panel.toggleQueue()
}
