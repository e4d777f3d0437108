import QtQuick
import Kestrand

// What the tray popover shows: the cover, title, second line and album of what plays (a click
// brings the main window forward), the seek row while a track is current, and the plain
// transport row. A right click anywhere offers "Quit Kestrand". It reads the player and the
// library from the store tree and keeps no state of its own.
Rectangle {
    id: view
    objectName: "trayPopoverView"

    property var storeTree: typeof stores !== "undefined" ? stores : null
    property bool shown: false       // the popover is on screen: the seek row follows the player
    property var showAppAction: null
    property var quitAction: null
    readonly property var player: storeTree ? storeTree.reach("PlayerService") : null

    implicitWidth: 300
    implicitHeight: column.implicitHeight + 2 * padding
    readonly property real padding: 14
    color: Fx.raised
    border.color: Fx.line
    border.width: 1
    radius: 10

    MiniPlayerBarModel {
        id: content
        stores: view.storeTree
    }

    Column {
        id: column
        x: view.padding
        y: view.padding
        width: view.width - 2 * view.padding
        spacing: 12

        Item {
            id: header
            objectName: "tray-track"
            width: column.width
            height: Math.max(cover.height, lines.implicitHeight)

            FxArt {
                id: cover
                objectName: "trayCover"
                width: 56
                height: 56
                radius: 6
                glyph: "music"
                address: content.coverAddress
                decodeWidth: content.coverDecodeWidth
            }

            Column {
                id: lines
                x: cover.width + 12
                width: header.width - x
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                FxText {
                    objectName: "trayTitle"
                    width: lines.width
                    style: Fx.derive(Fx.rowTitle, 14, content.hasTrack ? Fx.text : Fx.dim)
                    text: content.title
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
                FxText {
                    objectName: "traySubtitle"
                    width: lines.width
                    style: Fx.rowSub
                    text: content.line
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                FxText {
                    objectName: "trayAlbum"
                    width: lines.width
                    visible: content.album !== ""
                    style: Fx.rowSub
                    text: content.album
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.PointingHandCursor
                onClicked: if (view.showAppAction) view.showAppAction()
            }
        }

        Loader {
            objectName: "traySeekSlot"
            width: column.width
            active: content.hasTrack
            visible: active
            sourceComponent: SeekRow {
                objectName: "traySeekRow"
                service: view.player
                live: view.shown
            }
        }

        TransportRow {
            objectName: "trayTransport"
            anchors.horizontalCenter: parent.horizontalCenter
            service: view.player
            storeTree: view.storeTree
            showShuffle: false
            showRepeat: false
            sides: false
            shortcutHints: false
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => view.openMenu(eventPoint.position)
    }

    function openMenu(position) {
        FxMenuHost.show(view, view.mapToItem(null, position.x, position.y), [
            { label: "Quit Kestrand", onTap: () => { if (view.quitAction) view.quitAction() } }
        ])
    }
}
