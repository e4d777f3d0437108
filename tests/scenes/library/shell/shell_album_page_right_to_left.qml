import QtQuick
import Kestrand

// An album's page whose title, artist, composer and tracks are written right to left.
LibraryShell {
    width: 1280
    height: 800
    // The hero's backdrop drifts for ever.
    readonly property bool endless: true
    Component.onCompleted: navigator.push(world.albumPage("مساء هادئ"))
}
