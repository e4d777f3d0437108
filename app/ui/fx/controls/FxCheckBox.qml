import QtQuick
import Kestrand

// A check box: accent with a white check or (mixed, which wins) a white bar when on; a line
// edge when off.
Item {
    id: box
    property bool checked: false
    property bool mixed: false
    property var action: null
    property real size: 16
    readonly property var look: FxKit.checkBoxLook(checked, mixed, size)

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.CheckBox
    Accessible.checked: checked

    Rectangle {
        anchors.fill: parent
        radius: box.look.radius
        color: box.look.fill
        border.width: box.look.borderWidth
        border.color: Fx.line
    }
    Rectangle {
        objectName: "mixedBar"
        visible: box.look.mark === 2
        anchors.centerIn: parent
        width: box.size / 2
        height: 2
        radius: 1
        color: "white"
    }
    FxIcon {
        objectName: "checkMark"
        visible: box.look.mark === 1
        anchors.centerIn: parent
        width: box.size * 0.75
        height: width
        size: width
        icon: "check"
        color: "white"
        strokeWidth: 3
    }
    Tap {
        action: box.action
    }
}
