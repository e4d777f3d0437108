import QtQuick
import Kestrand

// The library shell on Genres: the six genres of the folder.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: navigator.select("genres")
}
