import QtQuick
import Kestrand

// A select field: the chosen value and a chevron in a 34 px box. It never lists the options
// itself: `onOpen` receives the face, under which the owner opens a menu. It is always enabled.
KitPressable {
    id: select

    property string value: ""
    property var onOpen: null
    property real fieldWidth: -1 // below 0: as wide as its place allows

    implicitWidth: fieldWidth >= 0 ? fieldWidth : 220
    implicitHeight: 34
    radius: 8
    // The name of what is chosen, for screen readers: "<fieldLabel>: <value>".
    property string fieldLabel: ""
    accessibleName: fieldLabel + ": " + value
    onTap: () => { if (typeof select.onOpen === "function") select.onOpen(select) }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "#121217"
        border.width: 1
        border.color: select.hovered ? Kit.fieldBorderHover : Kit.fieldBorder
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }
    FxText {
        objectName: "kitSelectValue"
        x: 12
        width: parent.width - 24 - 8 - 14
        height: parent.height
        style: Kit.style({ size: 13 })
        text: select.value
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    FxIcon {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        size: 14
        icon: "chevronDown"
        color: Kit.dim
        strokeWidth: 2
    }
}
