import QtQuick
import Kestrand

// A small status dot.
Rectangle {
    property real size: 6
    width: size
    height: size
    radius: size / 2
}
