import QtQuick
import Kestrand

// An album's page: Tidewater, its hero with the folder's cover, its five tracks with the paused one, the player bar below.
LibraryShell {
    width: 1280
    height: 800
    // The hero's backdrop drifts for ever.
    readonly property bool endless: true
    Component.onCompleted: navigator.push(world.albumPage("Tidewater"))
}
