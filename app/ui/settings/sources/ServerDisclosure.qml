import QtQuick
import Kestrand

// The chevron that shows or hides a server's libraries; it works while the server is busy too.
KitPressable {
    id: disclosure

    property bool open: false
    property string name: ""
    property var onToggle: null

    implicitWidth: 30
    implicitHeight: 30
    radius: 8
    tooltip: open ? "Hide libraries" : "Show libraries"
    label: (open ? "Hide the libraries of " : "Show the libraries of ") + name
    onTap: onToggle
    Rectangle { anchors.fill: parent; radius: 8; color: disclosure.hovered ? "#22222A" : "transparent" }
    FxIcon {
        anchors.centerIn: parent
        width: 15
        height: 15
        size: 15
        icon: "chevronDown"
        color: Kit.desc
        rotation: disclosure.open ? 180 : 0
        Behavior on rotation { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
    }
}
