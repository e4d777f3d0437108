import QtQuick
import Kestrand

// The library shell on Starred: the starred tracks, albums and artist.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: navigator.select("favorites")
}
