import QtQuick
import Kestrand

// The card of "Version" on the About page: the app's mark, its name and version, and what it
// plays from.
Item {
    id: card

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null

    objectName: "aboutCard"
    width: parent ? parent.width : 480
    implicitHeight: Math.max(tile.height, column.implicitHeight) + 36
    height: implicitHeight

    AboutCardModel {
        id: about
        stores: card.storeTree
    }

    AppMarkTile {
        id: tile
        x: 16
        anchors.verticalCenter: parent.verticalCenter
    }
    Column {
        id: column
        x: tile.x + tile.width + 14
        width: card.width - x - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Flow {
            width: parent.width
            spacing: 8
            FxText {
                objectName: "aboutName"
                style: Kit.style({ size: 15, weight: 600 })
                text: "Kestrand"
                height: Math.max(implicitHeight, version.height)
                verticalAlignment: Text.AlignVCenter
            }
            KitStatus {
                id: version
                objectName: "aboutVersion"
                tone: "neutral"
                text: about.versionStatus
            }
        }
        FxText {
            objectName: "aboutLibrary"
            width: parent.width
            style: Kit.descStyle
            wrapMode: Text.Wrap
            text: about.libraryLine
        }
    }
}
