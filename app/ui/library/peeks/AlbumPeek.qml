import QtQuick
import Qt.labs.qmlmodels
import Kestrand

// The album peek's card (made by PeekHost.showAlbumPeek): the cover, title and line, Play,
// Shuffle and "Open album", a divider, then the album's tracks in rows of 40 px (at most eight
// and a half show; more scroll), or the state of their reading.
Item {
    id: card

    property var album: ({})
    property LibraryPages pages: null
    property Item popover: null

    implicitWidth: 380
    implicitHeight: head.height + 1 + trackArea.preferred

    AlbumPeekModel {
        id: peek
        pages: card.pages
        album: card.album
        popover: card.popover
    }

    Column {
        id: head
        width: parent.width
        topPadding: 16
        bottomPadding: 14
        spacing: 14

        Row {
            x: 16
            width: parent.width - 32
            spacing: 14
            FxArt {
                objectName: "peekCover"
                width: 72
                height: 72
                address: peek.cover
                radius: 6
                glyph: "disc"
                decodeWidth: 160
            }
            Column {
                width: parent.width - 72 - 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                FxText {
                    objectName: "peekTitle"
                    width: parent.width
                    style: Fx.derive(Fx.displayStyle, 18, Fx.text)
                    lineHeight: 24
                    lineHeightMode: Text.FixedHeight
                    text: peek.title
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                FxText {
                    objectName: "peekLine"
                    width: parent.width
                    style: Fx.derive(Fx.body, 13, Fx.dim)
                    text: peek.line
                    visible: text !== ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        Flow {
            x: 16
            width: parent.width - 32
            spacing: 8
            FxPill {
                objectName: "peekPlay"
                compact: true
                primary: true
                icon: "play"
                label: "Play"
                action: peek.playable ? () => peek.play() : null
            }
            FxPill {
                objectName: "peekShuffle"
                compact: true
                icon: "shuffle"
                label: "Shuffle"
                action: peek.playable ? () => peek.shuffle() : null
            }
            FxPill {
                objectName: "peekOpenAlbum"
                compact: true
                label: "Open album"
                action: () => peek.openAlbum()
            }
        }
    }

    Rectangle {
        id: divider
        anchors.top: head.bottom
        width: parent.width
        height: 1
        color: Fx.line
    }

    Item {
        id: trackArea
        objectName: "peekTracks"
        readonly property real preferred: peek.state === "ready" ? peek.listHeight : peek.state === "empty" ? 64 : 96
        anchors.top: divider.bottom
        width: parent.width
        // The card may get less room than it asks for: the area shrinks first.
        height: Math.max(0, Math.min(preferred, card.height - head.height - 1))

        FxSpinner {
            objectName: "peekLoading"
            visible: peek.state === "loading"
            anchors.centerIn: parent
            size: 12
        }
        FxText {
            objectName: "peekFailed"
            visible: peek.state === "failed"
            anchors.centerIn: parent
            style: Fx.derive(Fx.body, 12.5, Fx.dim)
            text: "Couldn't read its tracks"
        }
        FxText {
            objectName: "peekEmpty"
            visible: peek.state === "empty"
            anchors.centerIn: parent
            style: Fx.derive(Fx.body, 12.5, Fx.dim)
            text: "No tracks"
        }
        TrackListKeys {
            id: listKeys
            visible: peek.state === "ready"
            anchors.fill: parent
            anchors.margins: 8
            list: peek.trackList
            ListView {
                id: rows
                objectName: "peekRows"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: true
                model: peek.trackList
                delegate: TrackTile {
                    width: ListView.view.width
                    list: peek.trackList
                    row: index
                    roles: model
                    keys: listKeys
                }
            }
            SmoothWheel { flickable: rows }
        }
    }
}
