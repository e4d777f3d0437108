import QtQuick
import Kestrand

// The button fused to the right end of a one-line input, full height, behind a 1 px separator.
KitPressable {
    id: addon

    property string text: ""

    implicitWidth: labelText.implicitWidth + 32
    radius: 0
    label: text
    opacity: actionable ? 1 : 0.45

    Rectangle {
        anchors.fill: parent
        color: addon.hovered ? "#25252D" : "#1C1C22"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Rectangle {
        width: 1
        height: parent.height
        color: Kit.fieldBorder
    }
    FxText {
        id: labelText
        anchors.centerIn: parent
        style: Kit.style({ size: 12.5, weight: 550 })
        color: addon.hovered ? "white" : Kit.text
        text: addon.text
    }
}
