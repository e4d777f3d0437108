import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects

// The top-level window of a second window: transparent, so that it can draw its own rounded
// corners and drop shadow. The host puts the window's content into `slot`.
Window {
    id: frame
    property bool roundedCorners: false
    property bool dropShadow: false
    readonly property int cornerRadius: 8
    // The room around the content that the shadow is drawn in.
    readonly property int shadowMargin: dropShadow ? 12 : 0
    readonly property Item slot: slotItem

    color: "transparent"
    visible: false

    // The shadow: rings that fade outwards from the content's edge.
    Repeater {
        model: frame.dropShadow ? frame.shadowMargin : 0
        Rectangle {
            required property int index
            x: frame.shadowMargin - index - 1
            y: frame.shadowMargin - index - 1 + 2
            width: frame.width - 2 * x
            height: frame.height - 2 * (frame.shadowMargin - index - 1)
            radius: (frame.roundedCorners ? frame.cornerRadius : 0) + index + 1
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.16 * Math.pow(1 - index / frame.shadowMargin, 2))
        }
    }

    Item {
        id: slotItem
        objectName: "secondWindowSlot"
        x: frame.shadowMargin
        y: frame.shadowMargin
        width: frame.width - 2 * frame.shadowMargin
        height: frame.height - 2 * frame.shadowMargin
        // Rounded corners cut the content through a mask, which the software renderer cannot
        // draw: there the corners stay square.
        layer.enabled: frame.roundedCorners && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: slotItem.width
                height: slotItem.height
                radius: frame.cornerRadius
            }
        }
    }
}
