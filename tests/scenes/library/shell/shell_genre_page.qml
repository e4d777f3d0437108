import QtQuick
import Kestrand

// A genre's page: Folk, with its two albums.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: navigator.push(world.genrePage("Folk"))
}
