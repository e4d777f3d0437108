import QtQuick
import Kestrand

// The library shell at 1440 by 900 over Albums, with an album page opened above it.
LibraryShell {
    width: 1440
    height: 900
    Component.onCompleted: navigator.push({ type: "AlbumScreen", title: "The album “Tidewater”",
                                            properties: { albumId: "f~a1" } })
}
