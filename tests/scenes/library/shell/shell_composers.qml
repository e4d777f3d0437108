import QtQuick
import Kestrand

// The library shell on Composers.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: navigator.select("composers")
}
