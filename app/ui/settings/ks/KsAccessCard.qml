import QtQuick
import Kestrand

// The access of a new code as one pressable card: what they may do, what they see, and a
// "Change" marker. Without `onChange` it does not react.
KitPressable {
    id: card

    property var texts: ({})
    property var onChange: null

    objectName: "ksAccessCard"
    implicitHeight: lines.height + 24
    radius: 12
    label: texts.cardLabel || ""
    onTap: onChange

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "#15151A"
        border.width: 1
        border.color: card.hovered ? "#3A3844" : "#24222A"
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }
    Column {
        id: lines
        x: 16
        y: 12
        width: card.width - 32 - change.width - 12
        spacing: 2
        FxText {
            objectName: "ksAccessDoes"
            width: parent.width
            style: Kit.style({ size: 13.5, weight: 550 })
            wrapMode: Text.Wrap
            text: card.texts.doesLine || ""
        }
        FxText {
            objectName: "ksAccessSees"
            width: parent.width
            style: Kit.style({ size: 12.5, color: Kit.desc })
            wrapMode: Text.Wrap
            text: card.texts.visibilityLine || ""
        }
    }
    Row {
        id: change
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        FxText { anchors.verticalCenter: parent.verticalCenter; style: Kit.style({ size: 12.5, color: Kit.dim }); text: "Change" }
        FxIcon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; size: 14; icon: "chevronRight"; color: Kit.dim }
    }
}
