import QtQuick
import Kestrand

// A genre's row on the genres page: a tag glyph, the name, its libraries (with two libraries or
// more), and while hovered the pills Play and Shuffle. A click opens the genre's page; a right
// click or a long press opens its play menu at the pointer.
Item {
    id: row

    property var genre: ({})
    property bool showLibraries: false
    property var open: null       // ()
    property var target: null     // () → PlayTarget
    property var menu: null       // () → entries
    property bool previewHover: false

    readonly property bool hovered: hover.hovered || previewHover

    height: 48

    function openMenuAt(x, y) {
        if (typeof row.menu === "function") FxMenuHost.show(row, row.mapToItem(null, x, y), row.menu())
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.hovered ? Fx.raised : "transparent"
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: if (typeof row.open === "function") row.open()
        onLongPressed: row.openMenuAt(point.position.x, point.position.y)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed) row.openMenuAt(point.position.x, point.position.y)
    }

    Row {
        x: 10
        width: Math.max(0, pills.x - 10 - 12)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        FxIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            size: 16
            icon: "tag"
            color: Fx.dim
        }
        FxText {
            id: name
            objectName: "genreRowName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - 28 - (libraries.visible ? libraries.implicitWidth + 12 : 0))
            style: Fx.derive(Fx.row, 13, row.hovered ? Fx.text : Fx.sub)
            lineHeight: 18
            text: row.genre.name || ""
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Row {
            id: libraries
            visible: row.showLibraries
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Repeater {
                model: row.showLibraries ? row.genre.libraries : []
                LibraryDot {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 6
                    on: true
                    dotColor: modelData.colour
                }
            }
            FxText {
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.derive(Fx.rowSub, 12, Fx.dim)
                text: row.genre.librariesText || ""
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    Row {
        id: pills
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        opacity: row.hovered ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        FxPill {
            objectName: "genreRowPlay"
            height: 26
            compact: true
            primary: true
            icon: "play"
            label: "Play"
            action: () => { const target = row.target(); if (target) target.run("play") }
        }
        FxPill {
            objectName: "genreRowShuffle"
            height: 26
            compact: true
            icon: "shuffle"
            label: "Shuffle"
            action: () => { const target = row.target(); if (target) target.run("shuffle") }
        }
    }
}
