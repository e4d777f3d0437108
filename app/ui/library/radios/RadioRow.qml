import QtQuick
import Kestrand

// A saved radio as a 56 px row: small art, the name over the kind line, the bars while it plays,
// the play button and the pin while hovered (the pin stays while pinned; else an empty slot keeps
// the rows aligned). Clicks, right clicks and long presses act as on the card.
Item {
    id: row

    property var radio: ({})
    property var pages: null
    property bool selected: false
    property bool live: false
    property bool playing: false
    property var clicked: null
    property var play: null
    property var togglePin: null
    property var menu: null

    readonly property bool hovered: hover.hovering
    height: 56

    Hover {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    Rectangle {
        objectName: "radioRowBackground"
        anchors.fill: parent
        radius: 8
        color: row.selected ? Fx.raised : row.hovered ? Qt.rgba(Fx.raised.r, Fx.raised.g, Fx.raised.b, 0.6) : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        pressAndHoldInterval: 500
        cursorShape: Qt.PointingHandCursor
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && typeof row.clicked === "function") row.clicked()
        }
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton && typeof row.menu === "function") row.menu(row.mapToItem(null, mouse.x, mouse.y))
        }
        onPressAndHold: (mouse) => {
            if (typeof row.menu === "function") row.menu(row.mapToItem(null, mouse.x, mouse.y))
        }
    }
    Row {
        x: 8
        width: parent.width - 16
        height: parent.height
        spacing: 0

        RadioArt {
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radio: row.radio
            pages: row.pages
            radius: 5
            decodeSize: 96
        }
        Item { width: 14; height: 1 }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 40 - 14 - trailing.width
            spacing: 2
            FxText {
                objectName: "radioRowName"
                width: parent.width
                style: Fx.derive(Fx.rowTitle, 13.5, undefined, 500)
                text: row.radio.name || ""
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            FxText {
                width: parent.width
                style: Fx.derive(Fx.rowSub, 12, Fx.sub)
                text: row.radio.kindLine || ""
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            NowPlayingBars {
                objectName: "radioRowBars"
                visible: row.live
                anchors.verticalCenter: parent.verticalCenter
                glyphHeight: 12
                barWidth: 2
                playing: row.live && row.playing
                solidColor: Fx.accentSoft
            }
            Item { visible: row.live; width: 12; height: 1 }
            FxPlayCircle {
                objectName: "radioRowPlay"
                visible: row.hovered
                anchors.verticalCenter: parent.verticalCenter
                size: 28
                action: row.play
            }
            Item { visible: row.hovered; width: 6; height: 1 }
            RadioPin {
                visible: row.hovered || row.radio.pinned === true
                anchors.verticalCenter: parent.verticalCenter
                pinned: row.radio.pinned === true
                toggle: row.togglePin
            }
            Item { visible: !(row.hovered || row.radio.pinned === true); width: 30; height: 30 }
        }
    }
}
