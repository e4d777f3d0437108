import QtQuick
import Kestrand

// One artist (or composer) row: the picture (36 px, 6 px corners, faded when turned off), the
// name with the OFF badge when turned off, the library line when asked, and while hovered the
// artist's stars and a "More" button. A click opens the artist; a right click or a long press
// opens the artist menu at the pointer.
Item {
    id: tile

    property var artist: ({})
    property string picture: ""
    property bool off: false
    property bool showLibrary: false
    property string libraryName: ""
    property color libraryColour: "transparent"
    property bool composer: false
    property LibraryView view: null
    property var open: null       // (artist)
    property var menu: null       // (artist) → entries
    property bool previewHover: false

    readonly property bool hovered: hover.hovered || previewHover

    height: 48

    function openMenuAt(x, y) {
        if (typeof tile.menu !== "function") return
        FxMenuHost.show(tile, tile.mapToItem(null, x, y), tile.menu(tile.artist))
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: tile.hovered ? Fx.raised : "transparent"
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: if (typeof tile.open === "function") tile.open(tile.artist)
        onLongPressed: tile.openMenuAt(point.position.x, point.position.y)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed) tile.openMenuAt(point.position.x, point.position.y)
    }

    FxArt {
        id: picture
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: 6
        glyph: tile.composer ? "composer" : "person"
        address: tile.picture
        decodeWidth: 80
        opacity: tile.off ? 0.4 : 1
    }
    Column {
        x: picture.x + picture.width + 12
        width: Math.max(0, trailing.x - x - 8)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Row {
            width: parent.width
            spacing: 8
            FxText {
                objectName: "artistTileName"
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                style: Fx.derive(Fx.row, 0, tile.off ? Fx.sub : undefined)
                text: tile.artist.name || ""
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            OffBadge {
                id: badge
                objectName: "artistTileOff"
                visible: tile.off
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Row {
            visible: tile.showLibrary
            width: parent.width
            spacing: 6
            LibraryDot {
                anchors.verticalCenter: parent.verticalCenter
                size: 6
                on: true
                dotColor: tile.libraryColour
            }
            FxText {
                width: Math.max(0, parent.width - 12)
                style: Fx.derive(Fx.rowSub, 12, Fx.sub)
                text: tile.libraryName
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        opacity: tile.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        ItemRating {
            anchors.verticalCenter: parent.verticalCenter
            view: tile.view
            itemId: tile.artist.id || ""
            fallback: tile.artist.rating
            size: 14
        }
        FxMenuButton {
            anchors.verticalCenter: parent.verticalCenter
            boxSize: 32
            entries: typeof tile.menu === "function" ? () => tile.menu(tile.artist) : null
        }
    }
}
