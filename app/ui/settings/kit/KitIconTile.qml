import QtQuick
import Kestrand

// A square tile holding an icon, or a mark (a component, such as a source's logo) instead.
Rectangle {
    id: tile

    property string icon: ""
    property Component mark: null
    property real size: 40
    property bool bordered: true

    implicitWidth: size
    implicitHeight: size
    radius: 10
    color: "#1F1F26"
    border.width: bordered ? 1 : 0
    border.color: "#2C2C35"

    Loader {
        anchors.centerIn: parent
        active: tile.mark !== null
        sourceComponent: tile.mark
    }
    FxIcon {
        visible: tile.mark === null
        anchors.centerIn: parent
        readonly property real side: tile.size >= 44 ? 20 : 17
        width: side
        height: side
        size: side
        icon: tile.icon
        color: "#B4B4BE"
        strokeWidth: 1.75
    }
}
