import QtQuick
import Kestrand

// The library shell on Radios: an artist's, a genre's and an album's radio, kept with their covers.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: navigator.select("radios")
}
