import QtQuick
import Kestrand

// The library shell on Albums: every album of the folder with its cover, one without a cover, long, right-to-left and markup-looking titles.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: navigator.select("albums")
}
