import QtQuick
import Kestrand

// One button of a plate icon group, 38 × 30: its icon at 16 px in the colour its state gives,
// rounded on the left when it is the group's first and on the right when its last. Without an
// action it is disabled: dim, deaf to taps and keys, and out of the focus chain.
FxFocusable {
    id: button

    // { icon, tooltip, onTap (absent: disabled), color (absent: the state colours), on (absent: not a toggle) }
    property var plateIcon: ({})
    property bool first: false
    property bool last: false

    readonly property bool toggle: plateIcon.on !== undefined && plateIcon.on !== null
    readonly property color iconColour: PlateLook.iconColour(actionable, plateIcon.color,
                                                             toggle && plateIcon.on === true, hovered)

    implicitWidth: 38
    implicitHeight: 30
    action: typeof plateIcon.onTap === "function" ? plateIcon.onTap : null
    accessibleName: plateIcon.tooltip || ""

    Binding {
        target: button.focusControl.Accessible
        property: "checkable"
        value: button.toggle
    }
    Binding {
        target: button.focusControl.Accessible
        property: "checked"
        value: button.toggle && button.plateIcon.on === true
    }

    FxIcon {
        objectName: "plateIconGlyph"
        anchors.centerIn: parent
        width: 16
        height: 16
        size: 16
        strokeWidth: 1.75
        icon: button.plateIcon.icon || ""
        color: button.iconColour
    }

    // The focus border, rounded as the button is.
    Item {
        anchors.fill: parent
        visible: button.focused
        clip: true
        Rectangle {
            objectName: "plateFocusBorder"
            x: button.first ? 0 : -16
            width: parent.width + (button.first ? 0 : 16) + (button.last ? 0 : 16)
            height: parent.height
            radius: button.first || button.last ? 16 : 0
            color: "transparent"
            border.width: 1
            border.color: PlateLook.accent
        }
    }

    FxTip {
        message: button.plateIcon.tooltip || ""
        side: "top"
    }
}
