import QtQuick
import Kestrand

// A pill button of a kind: "secondary", "primary", "quiet" (always 26 high) or "danger", with an
// optional icon before its label. Without an action it is drawn at 45 % and does nothing.
KitPressable {
    id: button

    property string text: ""
    property string icon: ""
    property string kind: "secondary"
    property real buttonHeight: 32
    property bool expand: false

    readonly property bool quiet: kind === "quiet"
    readonly property var look: Kit.buttonLook(kind, hovered)
    readonly property var labelStyle: Kit.style({ size: 12.5, weight: 550 })
    readonly property real sideInset: quiet ? 10 : 14

    implicitHeight: quiet ? 26 : buttonHeight
    // From the label's natural width: the row inside takes its width from the button's.
    implicitWidth: (icon !== "" ? 21 : 0) + labelText.implicitWidth + 2 * sideInset
    radius: implicitHeight / 2
    label: text
    opacity: actionable ? 1 : 0.45

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.look.fill
        border.width: 1
        border.color: button.look.border
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Row {
        id: content
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 2 * button.sideInset)
        spacing: 7
        FxIcon {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            size: 14
            icon: button.icon
            color: button.look.text
            strokeWidth: 1.75
        }
        FxText {
            id: labelText
            objectName: "kitButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.width - 2 * button.sideInset - (button.icon !== "" ? 21 : 0))
            style: button.labelStyle
            color: button.look.text
            text: button.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
