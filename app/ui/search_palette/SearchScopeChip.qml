import QtQuick
import Kestrand

// The library scope chip of the search bar: a pill with the dots of up to four libraries, drawn
// overlapping, and the label. While the sidebar selects libraries it toggles the scope, with its
// tooltip below it; otherwise it reacts to nothing.
Item {
    id: chipItem

    property var chip: ({})
    signal toggle()

    readonly property bool toggles: chip.toggles === true
    readonly property var dots: chip.dots || []
    implicitWidth: pill.width
    implicitHeight: 26

    Rectangle {
        id: pill
        height: 26
        width: dotRow.width + label.implicitWidth + 26
        radius: 13
        color: chipItem.toggles && area.containsMouse ? Fx.raisedHigh : Fx.raised
        border.width: 1
        border.color: Fx.line

        Item {
            id: dotRow
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: chipItem.dots.length > 0 ? 8 + (chipItem.dots.length - 1) * 5 : 0
            height: 8
            Repeater {
                model: chipItem.dots
                Rectangle {
                    objectName: "chipDot"
                    required property var modelData
                    required property int index
                    x: index * 5
                    width: 8
                    height: 8
                    radius: 4
                    color: modelData.colour
                    border.width: 1
                    border.color: Fx.raised
                }
            }
        }
        FxText {
            id: label
            objectName: "chipLabel"
            anchors.left: dotRow.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.row, 12, chipItem.toggles && area.containsMouse ? Fx.text : Fx.sub)
            text: chipItem.chip.label || ""
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: chipItem.toggles
            enabled: chipItem.toggles
            cursorShape: chipItem.toggles ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: chipItem.toggle()
        }
        FxTip {
            anchors.fill: parent
            side: "bottom"
            message: chipItem.chip.tooltip || ""
            tipEnabled: chipItem.toggles
        }
    }
}
