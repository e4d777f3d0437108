import QtQuick
import Kestrand

// An album's page whose texts look like HTML: they show as written, not as markup.
LibraryShell {
    width: 1280
    height: 800
    // The hero's backdrop drifts for ever.
    readonly property bool endless: true
    Component.onCompleted: navigator.push(world.albumPage("<b>Not bold</b> & <i>plain</i>"))
}
