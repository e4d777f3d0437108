import QtQuick
import Kestrand

// An artist's page: Maren Holt, with her two albums (one without a cover).
LibraryShell {
    width: 1280
    height: 800
    // The hero's backdrop drifts for ever.
    readonly property bool endless: true
    Component.onCompleted: navigator.push(world.artistPage("Maren Holt"))
}
