import QtQuick
import Kestrand

// A text link in the kit's light accent. Without an action it does nothing and keeps its look.
KitPressable {
    id: link

    property string text: ""
    property real size: 12.5

    implicitWidth: labelText.implicitWidth
    implicitHeight: labelText.implicitHeight
    radius: 4
    label: text

    FxText {
        id: labelText
        objectName: "kitLinkLabel"
        style: Kit.style({ size: link.size, weight: 500 })
        color: link.hovered ? "#D9D0FF" : "#B9A8FF"
        text: link.text
    }
}
