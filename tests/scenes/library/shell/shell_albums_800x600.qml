import QtQuick
import Kestrand

// The library shell on Albums in a small window of 800 by 600.
LibraryShell {
    width: 800
    height: 600
    Component.onCompleted: navigator.select("albums")
}
