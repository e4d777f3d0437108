import QtQuick
import Kestrand

// The lyrics card open over Albums: the synchronised lyrics of the paused track, at its line of 0:42.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: panel.toggleLyrics(false)
}
