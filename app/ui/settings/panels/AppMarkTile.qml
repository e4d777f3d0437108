import QtQuick
import Kestrand

// The app's mark on its dark tile.
Rectangle {
    objectName: "appMarkTile"
    width: 48
    height: 48
    radius: 12
    color: "#1B1B22"
    border.width: 1
    border.color: "#2C2C35"

    SvgPicture {
        anchors.centerIn: parent
        source: "qrc:/assets/brand/mark-dark.svg"
        height: 22
        width: implicitWidth
    }
}
