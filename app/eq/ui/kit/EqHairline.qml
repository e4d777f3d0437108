import QtQuick
import Kestrand

// A thin divider with 6 at the sides and 4 above and below.
Item {
    property color color: Eq.border
    implicitHeight: 9
    implicitWidth: 12
    Rectangle {
        x: 6
        y: 4
        width: parent.width - 12
        height: 1
        color: parent.color
    }
}
