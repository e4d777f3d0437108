import QtQuick
import Kestrand

// The logo of a kind of source by its key ("plex", "subsonic", "jellyfin", "emby", "ksserver",
// "sonos"), `size` units high. The product's own mark and the Plex chevron are drawn; the other
// makers' logos are not ours to ship, so their kind shows as a lettered tile. An unknown key
// takes no room.
Item {
    id: mark
    property string kind: ""
    property real size: 16

    readonly property bool known: SourceTokens.hasMark(kind)
    readonly property string letter: ({ subsonic: "N", jellyfin: "J", emby: "E", sonos: "SONOS" })[kind] || ""

    implicitWidth: !known ? 0 : kind === "sonos" ? size * 2 : kind === "subsonic" ? size * 24 / 22 : size
    implicitHeight: known ? implicitWidth === size * 2 ? size : implicitWidth : 0
    width: implicitWidth
    height: implicitHeight
    visible: known

    FxIcon {
        objectName: "plexChevron"
        visible: mark.kind === "plex"
        anchors.centerIn: parent
        icon: "plex"
        size: mark.size * 18 / 22
        color: SourceTokens.plexGold
    }

    Image {
        objectName: "ownMark"
        visible: mark.kind === "ksserver"
        anchors.fill: parent
        source: visible ? "../../assets/brand/mark-dark.svg" : ""
        sourceSize: Qt.size(Math.ceil(mark.size * 2), Math.ceil(mark.size * 2))
        smooth: true
    }

    Rectangle {
        objectName: "letterTile"
        visible: mark.letter !== ""
        anchors.fill: parent
        radius: Math.max(2, height * 0.22)
        color: mark.kind === "sonos" ? "transparent" : SourceTokens.tileGrey
        Text {
            anchors.centerIn: parent
            text: mark.letter
            color: SourceTokens.glyphGrey
            font.family: "Geist"
            font.weight: Font.DemiBold
            font.pixelSize: Math.max(6, mark.kind === "sonos" ? mark.size * 0.62 : mark.size * 0.62)
            font.letterSpacing: mark.kind === "sonos" ? mark.size * 0.08 : 0
        }
    }
}
