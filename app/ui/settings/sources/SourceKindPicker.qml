import QtQuick
import Kestrand

// What a library or folder holds, "Music" or "Audiobooks": a small face that opens a menu of the
// two below it. Choosing the other kind calls `onBook` with whether it now holds audiobooks.
KitPressable {
    id: picker

    property string name: ""
    property bool isBook: false
    property var onBook: null

    implicitWidth: 112
    implicitHeight: 28
    radius: 7
    label: "What " + name + " holds: " + (isBook ? "Audiobooks" : "Music")
    onTap: () => FxMenuHost.showBelow(picker, [
        { label: "Music", radio: !picker.isBook, onTap: () => { if (picker.isBook && picker.onBook) picker.onBook(false) } },
        { label: "Audiobooks", radio: picker.isBook, onTap: () => { if (!picker.isBook && picker.onBook) picker.onBook(true) } }
    ], { alignRight: true, minWidth: 160 })

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: picker.isBook ? "#1D1830" : "#121217"
        border.width: 1
        border.color: picker.hovered ? Kit.fieldBorderHover : picker.isBook ? "#3A2F66" : Kit.fieldBorder
        Behavior on color { ColorAnimation { duration: 120 } }
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }
    FxText {
        objectName: "sourceKind"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        style: Kit.style({ size: 12, weight: 500, color: picker.isBook ? Kit.paleAccent : Kit.desc })
        text: picker.isBook ? "Audiobooks" : "Music"
    }
    FxIcon {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        size: 12
        icon: "chevronDown"
        color: Kit.dim
    }
}
