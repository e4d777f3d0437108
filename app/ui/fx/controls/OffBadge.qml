import QtQuick
import Kestrand

// Marks a turned-off item: a power glyph and "OFF".
Rectangle {
    id: badge
    property bool onArt: false
    readonly property color ink: onArt ? "#EDECE6" : Fx.dim
    implicitWidth: row.implicitWidth + 10
    implicitHeight: row.implicitHeight + 4
    radius: 4
    color: onArt ? "#B30A0A09" : "transparent"
    border.width: onArt ? 0 : 1
    border.color: Fx.line
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        FxIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            size: 10
            icon: "power"
            color: badge.ink
        }
        Mono {
            anchors.verticalCenter: parent.verticalCenter
            text: "OFF"
            size: 10
            tint: badge.ink
            weight: 500
        }
    }
}
