import QtQuick
import Kestrand

// A playlist's page: Late night drives, with the folder's playlists in the sidebar (a long name and one of one track among them).
LibraryShell {
    width: 1280
    height: 800
    // The hero's backdrop drifts for ever.
    readonly property bool endless: true
    Component.onCompleted: navigator.openPlaylist(world.playlist("Late night drives"))
}
