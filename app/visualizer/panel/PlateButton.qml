import QtQuick
import Kestrand

// A text button in the plate's look.
FxFocusable {
    id: button

    property string label: ""
    property string semanticLabel: ""
    property var onTap: null

    implicitWidth: text.implicitWidth + 24
    implicitHeight: text.implicitHeight + 12
    action: typeof onTap === "function" ? onTap : null
    accessibleName: semanticLabel

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: PlateLook.background
        border.width: 1
        border.color: PlateLook.buttonBorder(button.focused)
    }

    FxText {
        id: text
        x: 12
        y: 6
        style: Fx.label
        color: PlateLook.buttonText(button.hovered)
        text: button.label
        Accessible.ignored: true
    }
}
