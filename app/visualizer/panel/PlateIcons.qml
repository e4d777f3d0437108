import QtQuick
import Kestrand

// A group of plate icon buttons in one pill 32 px high, in list order, with a thin divider
// before every button but the first.
Rectangle {
    id: group
    objectName: "plateIcons"

    // A list of plate icons (see PlateIconButton).
    property var icons: []

    implicitWidth: row.implicitWidth + 2
    implicitHeight: 32
    radius: 16
    color: PlateLook.background
    border.width: 1
    border.color: PlateLook.border

    Row {
        id: row
        x: 1
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: group.icons.length
            Row {
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    objectName: "plateDivider"
                    visible: index > 0
                    width: 1
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    color: PlateLook.divider
                }
                PlateIconButton {
                    objectName: "plateIcon" + index
                    plateIcon: group.icons[index]
                    first: index === 0
                    last: index === group.icons.length - 1
                }
            }
        }
    }
}
