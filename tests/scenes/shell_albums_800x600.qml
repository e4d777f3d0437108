import QtQuick
import Kestrand

// The library shell at 800 by 600 over Albums, with an album page opened above it.
LibraryShell {
    width: 800
    height: 600
    Component.onCompleted: navigator.push({ type: "AlbumScreen", title: "The album “Tidewater”",
                                            properties: { albumId: "f~a1" } })
}
