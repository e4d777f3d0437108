import QtQuick
import QtQuick.Shapes
import Kestrand

// The logo of a kind of source by its key ("plex", "subsonic", "jellyfin", "emby", "ksserver",
// "sonos"), `size` units high. The product's own wave mark and the Plex chevron are drawn; the other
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

    // The product's own wave mark on its dark tile, in a 24-unit box.
    Rectangle {
        objectName: "ownMark"
        visible: mark.kind === "ksserver"
        anchors.fill: parent
        radius: height / 4
        color: Fx.panel
        Shape {
            width: 24
            height: 24
            scale: mark.size / 24
            transformOrigin: Item.TopLeft
            ShapePath {
                strokeColor: Fx.lime
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                PathSvg { path: "M 3.00 12.00 L 3.45 11.99 L 3.90 11.92 L 4.35 11.76 L 4.80 11.50 L 5.25 11.19 L 5.70 10.92 L 6.15 10.79 L 6.60 10.88 L 7.05 11.28 L 7.50 12.00 L 7.95 12.98 L 8.40 14.12 L 8.85 15.23 L 9.30 16.15 L 9.75 16.69 L 10.20 16.73 L 10.65 16.21 L 11.10 15.15 L 11.55 13.69 L 12.00 12.00 L 12.45 10.31 L 12.90 8.85 L 13.35 7.79 L 13.80 7.27 L 14.25 7.31 L 14.70 7.85 L 15.15 8.77 L 15.60 9.88 L 16.05 11.02 L 16.50 12.00 L 16.95 12.72 L 17.40 13.12 L 17.85 13.21 L 18.30 13.08 L 18.75 12.81 L 19.20 12.50 L 19.65 12.24 L 20.10 12.08 L 20.55 12.01 L 21.00 12.00" }
            }
        }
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
