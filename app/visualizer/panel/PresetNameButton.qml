import QtQuick
import Kestrand

// The plate's button with the current preset's name, 32 px high and as wide as its text up to
// 420 px (the name then ends in an ellipsis); bright and ringed in the accent while the presets
// card is open.
FxFocusable {
    id: button
    objectName: "presetNameButton"

    property string label: ""
    property var onTap: null
    property bool open: false
    // The room the row leaves; the button shrinks to it.
    property real room: 420

    implicitHeight: 32
    implicitWidth: Math.min(Math.min(420, room), 24 + measure.advanceWidth)
    action: typeof onTap === "function" ? onTap : null
    accessibleName: "Presets"

    Binding {
        target: button.focusControl.Accessible
        property: "description"
        value: button.label
    }
    Binding {
        target: button.focusControl.Accessible
        property: "checkable"
        value: true
    }
    Binding {
        target: button.focusControl.Accessible
        property: "checked"
        value: button.open
    }

    TextMetrics {
        id: measure
        font: Fx.label.font
        text: button.label
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: PlateLook.background
        border.width: 1
        border.color: PlateLook.nameBorder(button.open, button.focused)
    }

    FxText {
        objectName: "presetName"
        x: 12
        width: parent.width - 24
        height: parent.height
        style: Fx.label
        color: PlateLook.nameText(button.open, button.hovered)
        text: button.label
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        horizontalAlignment: Text.AlignLeft
        Accessible.ignored: true
    }

    FxTip {
        message: "Presets"
        side: "top"
    }
}
