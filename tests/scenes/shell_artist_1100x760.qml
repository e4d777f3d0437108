import QtQuick
import Kestrand

// The library shell at 1100 by 760 over Artists, with an artist page opened above it.
LibraryShell {
    width: 1100
    height: 760
    Component.onCompleted: navigator.push({ type: "ArtistScreen", title: "Artist r1",
                                            properties: { artist: { id: "f~r1", name: "Artist r1", sortName: "Artist r1",
                                                                    library: { id: "f~L1", name: "Music" } } } })
}
