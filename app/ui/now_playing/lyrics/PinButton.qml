import QtQuick
import Kestrand

// The pin of a side card ("queue" or "lyrics"): pins the card beside the pages or lets it float.
// Disabled while the card is not pinned and the window is too narrow; its tip says why.
Item {
    id: pin
    objectName: "pinButton"

    property string noun: "queue"
    property bool pinned: false
    property bool canPin: true
    property var onPin: null // function (pinned)
    readonly property alias usable: rules.enabled
    readonly property alias tip: rules.tip

    implicitWidth: 32
    implicitHeight: 32

    PinButtonModel {
        id: rules
        stores: typeof stores !== "undefined" ? stores : null
        noun: pin.noun
        pinned: pin.pinned
        canPin: pin.canPin
    }

    FxFocusable {
        id: control
        objectName: "pinControl"
        anchors.fill: parent
        accessibleName: rules.tip
        action: rules.enabled ? () => { if (typeof pin.onPin === "function") pin.onPin(!pin.pinned) } : null

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: control.hovered && rules.enabled ? Fx.raised : "transparent"
            Behavior on color { ColorAnimation { duration: 120 } }
        }
        AnimatedPin {
            objectName: "pinGlyphBox"
            anchors.centerIn: parent
            size: 16
            pinned: pin.pinned
            color: pin.pinned ? Fx.accent
                 : !rules.enabled ? Qt.rgba(Fx.dim.r, Fx.dim.g, Fx.dim.b, 0.5)
                 : control.hovered ? Fx.text : Fx.dim
            Behavior on color { ColorAnimation { duration: 120 } }
        }
        FxFocusRing {
            shown: control.focused
            radius: 6
        }
    }

    FxTip {
        message: rules.tip
        detail: rules.tipDetail
        side: "bottom"
    }
}
