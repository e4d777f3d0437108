import QtQuick
import Kestrand

// The library shell on Tracks: every track of the folder, the paused one marked.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: navigator.select("tracks")
}
