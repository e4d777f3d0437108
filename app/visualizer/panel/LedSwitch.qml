import QtQuick
import Kestrand

// A switch with a lamp: lit in the accent with a glow while `value` is true. It shows the value
// its owner passes and only asks for the opposite through `onChanged`.
FxFocusable {
    id: toggle

    property string label: ""
    property string semanticLabel: ""
    property bool value: false
    property var onChanged: null

    implicitWidth: 10 + 7 + 6 + text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 12
    action: () => { if (typeof toggle.onChanged === "function") toggle.onChanged(!toggle.value) }
    accessibleName: semanticLabel

    Binding {
        target: toggle.focusControl.Accessible
        property: "checkable"
        value: true
    }
    Binding {
        target: toggle.focusControl.Accessible
        property: "checked"
        value: toggle.value
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: PlateLook.background
        border.width: 1
        border.color: PlateLook.buttonBorder(toggle.focused)
    }

    // The glow of the lit lamp: a soft disc behind it.
    Rectangle {
        objectName: "ledGlow"
        visible: toggle.value
        x: lamp.x - 4
        y: lamp.y - 4
        width: 15
        height: 15
        radius: 7.5
        color: Qt.rgba(PlateLook.accent.r, PlateLook.accent.g, PlateLook.accent.b, 190 / 255 * 0.35)
    }
    Rectangle {
        id: lamp
        objectName: "ledLamp"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 7
        height: 7
        radius: 3.5
        color: toggle.value ? PlateLook.accent : PlateLook.unlit
    }

    FxText {
        id: text
        x: 10 + 7 + 6
        y: 6
        style: Fx.label
        color: PlateLook.switchText(toggle.value, toggle.hovered)
        text: toggle.label
        Accessible.ignored: true
    }
}
