import QtQuick
import Kestrand

// Two tappable segments; the selected one is filled and its label set in the medium weight.
Rectangle {
    id: seg

    property var labels: []
    property int selected: 0
    property var choose: null

    implicitWidth: segments.width + 6
    height: 32
    radius: 9
    color: Fx.raised
    border.width: 1
    border.color: Fx.line

    Row {
        id: segments
        x: 3
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: seg.labels
            delegate: Rectangle {
                required property string modelData
                required property int index
                readonly property bool chosen: index === seg.selected
                objectName: "segment" + index
                width: label.implicitWidth + 24
                height: 26
                radius: 7
                color: chosen ? Fx.raisedHigh : "transparent"
                Behavior on color { ColorAnimation { duration: 120 } }
                FxText {
                    id: label
                    anchors.centerIn: parent
                    style: Fx.derive(Fx.row, 12.5, chosen ? Fx.text : Fx.sub, chosen ? 500 : 400)
                    text: modelData
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (seg.choose) seg.choose(index)
                }
            }
        }
    }
}
