import QtQuick
import Kestrand

// The heading of a disc or a work in an album's track list (a 50 px slot): a play button for the
// tracks under it, the heading's text, and their total length under the rows' duration column
// (left out when that column is hidden, the text then taking the row). A right or long press
// opens the play menu of those tracks.
Item {
    id: heading

    property TrackListModel list: null
    property int row: -1
    property string text: ""
    property string total: ""

    readonly property real innerWidth: Math.max(0, width - 16)
    // Where the rows' duration column starts; undefined while it is hidden.
    readonly property var timeX: list ? (list.columns, list.timeAt(innerWidth)) : undefined
    readonly property bool hasTotal: timeX !== undefined && timeX !== null

    implicitHeight: 50
    height: 50

    function openMenuAt(x, y) {
        const entries = list ? list.headingMenu(row) : []
        if (entries && entries.length) FxMenuHost.show(heading, heading.mapToItem(null, x, y), entries)
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: (mouse) => heading.openMenuAt(mouse.x, mouse.y)
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onLongPressed: heading.openMenuAt(point.position.x, point.position.y)
    }

    Row {
        x: 8
        y: 14
        width: heading.innerWidth
        height: 36

        Item {
            width: 44
            height: parent.height
            FxIconButton {
                objectName: "headingPlay"
                anchors.right: parent.right
                anchors.rightMargin: 9
                anchors.verticalCenter: parent.verticalCenter
                boxSize: 26
                width: 26
                height: 26
                icon: "play"
                iconSize: 13
                color: Fx.sub
                tooltip: "Play " + heading.text
                action: () => heading.list.playHeading(heading.row)
            }
        }
        FxText {
            objectName: "headingText"
            width: heading.hasTotal ? Math.max(0, heading.timeX - 44 - 12) : Math.max(0, heading.innerWidth - 44)
            height: parent.height
            style: Fx.derive(Fx.rowTitle, 14.5, Fx.text, 600)
            text: heading.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item {
            visible: heading.hasTotal
            width: 12
            height: parent.height
        }
        Mono {
            objectName: "headingTotal"
            visible: heading.hasTotal
            width: heading.list ? heading.list.durationWidth : 56
            anchors.verticalCenter: parent.verticalCenter
            size: 11
            weight: 500
            tint: Fx.dim
            text: heading.total
            horizontalAlignment: Text.AlignRight
        }
    }
}
