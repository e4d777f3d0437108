import QtQuick
import Kestrand

// A source kind's mark at a size: the source mark of the shell when this build has it, else the
// kind's icon ("plex"), or a plain server or folder icon.
Item {
    id: tile
    property string kind: ""
    property real size: 22
    width: size
    height: size

    readonly property var markComponent: kind !== "folder" && typeof screens !== "undefined" && screens
                                         ? screens.of("SourceMark") : null

    Loader {
        anchors.centerIn: parent
        active: tile.markComponent !== null
        sourceComponent: tile.markComponent
        onLoaded: {
            if (item.hasOwnProperty("kind")) item.kind = tile.kind
            if (item.hasOwnProperty("size")) item.size = tile.size
        }
    }
    FxIcon {
        visible: tile.markComponent === null
        anchors.centerIn: parent
        icon: tile.kind === "folder" ? "folder" : tile.kind === "plex" ? "plex" : "server"
        size: tile.size
        color: Fx.text
    }
}
