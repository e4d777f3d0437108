import QtQuick
import Kestrand

// The play history of the open library, newest first, under day headings: each play with its
// cover, title, artist and the time it played. A double click plays the track again; a right
// click or a long press opens the track's menu with "Remove from history". `flat` draws it
// without a frame's insets, and tight rows unless `roomy`.
Item {
    id: list
    objectName: "historyList"

    property var navigator: null // a page opener, or a function that gives one
    property bool flat: false
    property bool roomy: false
    property var library: null   // the library actions of the window
    property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property alias model: rows
    readonly property alias flickable: view

    HistoryListModel {
        id: rows
        stores: list.storeTree
        library: list.library
        flat: list.flat
        roomy: list.roomy
    }

    function openMenu(item, row, position) {
        const entries = rows.menu(row, list.navigator)
        if (!entries || entries.length === 0) return
        FxMenuHost.show(item, item.mapToItem(null, position.x, position.y), entries)
    }

    FxEmpty {
        objectName: "historyEmpty"
        anchors.fill: parent
        visible: rows.empty
        title: "Nothing played yet"
        hint: "Tracks show here once they have played, newest first."
    }

    ListView {
        id: view
        objectName: "historyView"
        anchors.fill: parent
        anchors.leftMargin: list.flat ? 0 : 8
        anchors.rightMargin: list.flat ? 0 : 8
        topMargin: list.flat ? 2 : 8
        bottomMargin: list.flat ? 8 : 16
        visible: !rows.empty
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: rows
        // A row that scrolls out is kept for the next one that scrolls in, with no click of the
        // row it showed before.
        reuseItems: true
        delegate: Item {
            id: item
            ListView.onReused: playRow.lastClick = 0
            required property int index
            required property string kind
            required property string label
            required property bool first
            required property string title
            required property string artist
            required property string time
            required property string cover

            width: ListView.view.width
            height: kind === "day" ? day.height : playRow.height

            Item {
                id: day
                objectName: "historyDay"
                visible: item.kind === "day"
                width: parent.width
                height: visible ? (item.first ? 6 : 16) + dayLabel.implicitHeight + 6 : 0
                FxLabel {
                    id: dayLabel
                    objectName: "historyDayLabel"
                    x: list.flat ? 4 : 12
                    y: item.first ? 6 : 16
                    width: parent.width - x - 12
                    elide: Text.ElideRight
                    label: item.label
                }
            }

            HistoryRow {
                id: playRow
                visible: item.kind === "play"
                width: parent.width
                height: visible ? (rows.tight ? 40 : 52) : 0
                tight: rows.tight
                title: item.title
                artist: item.artist
                time: item.time
                cover: item.cover
                onPlay: () => rows.play(item.index)
                onMenu: (position) => list.openMenu(playRow, item.index, position)
            }
        }
    }

    SmoothWheel {
        flickable: view
    }

    // One play: 52 px (40 px tight), highlighted under the pointer.
    component HistoryRow: Item {
        id: row
        objectName: "historyRow"

        property bool tight: false
        property string title: ""
        property string artist: ""
        property string time: ""
        property string cover: ""
        property var onPlay: null
        property var onMenu: null
        property double lastClick: 0

        Rectangle {
            objectName: "historyRowFace"
            anchors.fill: parent
            anchors.leftMargin: row.tight ? 4 : 12
            anchors.rightMargin: row.tight ? 4 : 12
            radius: 9
            color: hover.hovering ? Fx.raised : "transparent"
            Behavior on color { ColorAnimation { duration: 120 } }

            FxArt {
                id: art
                objectName: "historyCover"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: row.tight ? 28 : 36
                height: width
                radius: 4
                glyph: "disc"
                fade: true
                address: row.cover
                decodeWidth: 72
            }
            Column {
                anchors.left: art.right
                anchors.leftMargin: row.tight ? 8 : 10
                anchors.right: timeText.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                FxText {
                    objectName: "historyTitle"
                    width: parent.width
                    style: Fx.derive(Fx.row, 13.5, Fx.text, 500)
                    text: row.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                FxText {
                    objectName: "historyArtist"
                    width: parent.width
                    style: Fx.derive(Fx.row, 12, Fx.sub)
                    text: row.artist
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Mono {
                id: timeText
                objectName: "historyTime"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                size: 11.5
                tint: Fx.dim
                text: row.time
            }
        }

        Hover {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            acceptedButtons: Qt.LeftButton
            onTapped: {
                const now = Date.now()
                if (now - row.lastClick < 350) {
                    row.lastClick = 0
                    if (typeof row.onPlay === "function") row.onPlay()
                } else {
                    row.lastClick = now
                }
            }
            onLongPressed: if (typeof row.onMenu === "function") row.onMenu(point.position)
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (eventPoint) => { if (typeof row.onMenu === "function") row.onMenu(eventPoint.position) }
        }
    }
}
