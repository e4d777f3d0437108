import QtQuick
import Kestrand

// The dashed box of a live preview, with the word "PREVIEW" at its right.
Rectangle {
    id: preview

    default property alias content: body.data

    implicitWidth: 560
    implicitHeight: Math.max(body.childrenRect.height, word.height) + 20
    radius: 9
    color: Kit.field

    DashedBorder {
        anchors.fill: parent
        color: Kit.fieldBorder
        radius: 9
    }
    Item {
        id: body
        x: 12
        y: 10
        width: parent.width - 24 - word.width - 12
        height: parent.height - 20
    }
    FxText {
        id: word
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        style: Kit.style({ size: 10, weight: 500, mono: true, tracking: 0.08, color: Kit.placeholder })
        text: "PREVIEW"
        Accessible.ignored: true
    }
}
