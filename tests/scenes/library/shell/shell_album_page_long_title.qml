import QtQuick
import Kestrand

// An album's page whose title has 300 characters and whose second track's title has 160.
LibraryShell {
    width: 1280
    height: 800
    // The hero's backdrop drifts for ever.
    readonly property bool endless: true
    Component.onCompleted: navigator.push(world.albumPage("A Long Way Down to the River Where the Willows Lean, ".repeat(6).slice(0, 299) + "…"))
}
