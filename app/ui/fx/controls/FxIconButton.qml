import QtQuick
import Kestrand

// A square icon button: a rounded box, or a circle when outlined or filled. An active button is
// lime with a small lime dot under it; the overlay text sits over the icon, or is the whole face
// when the icon is empty. A tooltip, when given, opens below (or on `tipSide`).
FxFocusable {
    id: button

    property string icon: ""
    property string tooltip: ""
    property real boxSize: 32
    property real iconSize: 18
    property color color: "transparent" // transparent: the button's own colour
    property bool outlined: false
    property bool filled: false
    property bool active: false
    property Component badge: null
    property string overlayText: ""
    property string tipSide: "bottom"

    readonly property bool emptyIcon: glyph.empty
    readonly property var look: FxKit.iconButtonLook(outlined, filled, active, hovered, actionable,
                                                     color.a > 0 ? color : undefined, iconSize, emptyIcon,
                                                     badge !== null)

    implicitWidth: boxSize
    implicitHeight: boxSize
    opacity: look.opacity
    accessibleName: tooltip

    Rectangle {
        anchors.fill: parent
        radius: button.look.circle ? width / 2 : 6
        color: button.look.fill
        border.width: button.look.borderWidth
        border.color: Fx.line
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    FxIcon {
        id: glyph
        anchors.centerIn: parent
        width: button.iconSize
        height: button.iconSize
        size: button.iconSize
        icon: button.icon
        color: button.look.iconColour
    }

    Text {
        objectName: "overlayText"
        visible: button.overlayText !== ""
        anchors.centerIn: parent
        width: button.boxSize - 6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: button.overlayText
        textFormat: Text.PlainText
        font: Fx.monoAt(button.look.overlaySize, undefined, 600).font
        color: button.look.iconColour
        fontSizeMode: Text.HorizontalFit
        minimumPointSize: 4
        maximumLineCount: 1
    }

    Rectangle {
        objectName: "activeDot"
        visible: button.look.activeDot
        width: 4
        height: 4
        radius: 2
        color: Fx.lime
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
    }

    Loader {
        active: button.badge !== null
        sourceComponent: button.badge
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 2
        anchors.rightMargin: 1
    }

    FxFocusRing {
        shown: button.focused
        circle: button.look.circle
        radius: 6
    }

    FxTip {
        message: button.tooltip
        side: button.tipSide
        tipEnabled: button.tooltip !== ""
    }
}
