import QtQuick
import Kestrand

// The pencil over an info header's picture: a dark translucent square, a little more opaque
// under the pointer, with the accent ring while it has the keyboard focus; "Change artwork".
FxIconButton {
    objectName: "editChangeArtwork"
    icon: "pencil"
    tooltip: "Change artwork"
    boxSize: 28
    iconSize: 14
    filled: true
}
