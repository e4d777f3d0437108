import QtQuick
import Kestrand

// The library shell on Books: three books in progress in the continue row, a finished one with its full badge, a 90-character right-to-left title, one that looks like markup, books without covers.
LibraryShell {
    width: 1280
    height: 800
    Component.onCompleted: navigator.select("books")
}
