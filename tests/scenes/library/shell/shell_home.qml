import QtQuick
import Kestrand

// The library shell on Home: the wall of the folder's covers, the albums added and played lately, the paused track in the player bar.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: navigator.select("home")
}
