import QtQuick
import Kestrand

// A card of a choice among several: a picture, the label and its description, and a radio mark.
// Its content does not move when it is chosen and its border thickens.
KitPressable {
    id: card

    property bool isSelected: false
    property string text: ""
    property string desc: ""
    property Component art: null // made with `selected` set

    implicitWidth: 220
    implicitHeight: column.implicitHeight + 28
    radius: 11
    label: text
    selected: isSelected

    Rectangle {
        anchors.fill: parent
        radius: 11
        color: card.isSelected ? "#15131F" : "#121217"
        border.width: card.isSelected ? 2 : 1
        border.color: card.isSelected ? Kit.accent : card.hovered ? "#383842" : "#26262E"
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }
    Column {
        id: column
        // 12 of inset beside the thicker border, so the content stays put as the border changes.
        x: 14
        y: 14
        width: card.width - 28
        spacing: 12
        Rectangle {
            objectName: "kitChoicePicture"
            width: parent.width
            height: 78
            radius: 7
            color: "#1B1B22"
            border.width: 1
            border.color: "#2A2A33"
            clip: true
            Loader {
                anchors.fill: parent
                anchors.margins: 9
                active: card.art !== null
                sourceComponent: card.art
            }
        }
        Row {
            width: parent.width
            spacing: 10
            Column {
                width: parent.width - 26
                spacing: 3
                FxText {
                    objectName: "kitChoiceLabel"
                    width: parent.width
                    style: Kit.style({ size: 13.5, weight: 500, height: 1.35 })
                    text: card.text
                    wrapMode: Text.Wrap
                }
                FxText {
                    visible: card.desc !== ""
                    width: parent.width
                    style: Kit.descStyle
                    text: card.desc
                    wrapMode: Text.Wrap
                }
            }
            Rectangle {
                objectName: "kitChoiceRadio"
                width: 16
                height: 16
                radius: 8
                color: card.isSelected ? "white" : "transparent"
                border.width: card.isSelected ? 5 : 1.5
                border.color: card.isSelected ? Kit.accent : "#4A4A56"
                Behavior on border.width { NumberAnimation { duration: 120 } }
            }
        }
    }
}
