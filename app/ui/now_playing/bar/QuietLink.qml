import QtQuick
import Kestrand

// A quiet link: small underlined text that runs its action on a click or on activation; its
// accent edge shows only while it holds the keyboard focus.
FxFocusable {
    id: link

    property string text: ""

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 8
    accessibleName: text

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: label.implicitHeight + 8
        radius: 6
        color: "transparent"
        border.width: link.focused ? 1.5 : 0
        border.color: Fx.accent
    }
    FxText {
        id: label
        anchors.centerIn: parent
        style: Fx.derive(Fx.small, 0, link.hovered ? Fx.text : Fx.sub)
        font.underline: true
        text: link.text
    }
}
