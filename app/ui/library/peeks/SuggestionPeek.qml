import QtQuick
import Kestrand

// The peek of a suggested artist (opened by PlaylistSuggestions from its card): the album's cover,
// title and line, a divider, then the listed tracks in rows of 40 px (at most eight and a half
// show; more scroll) whose previews play on a click, or the state of their reading; under them,
// when the listing is Apple's, the link to the album on Apple Music. Closing the card stops the
// preview it started.
Item {
    id: card

    property var suggestion: ({})
    property var finder: null
    property var previews: null
    property var player: null
    property LibraryPages pages: null
    property Item popover: null
    readonly property alias model: peek

    implicitWidth: 380
    implicitHeight: head.height + 1 + trackArea.preferred + (peek.hasAppleMusic ? 1 + appleRow.height : 0)

    SuggestionPeekModel {
        id: peek
        suggestion: card.suggestion
        finder: card.finder
        previews: card.previews
        player: card.player
        pages: card.pages
    }
    // After the peek has handed the card its properties.
    Component.onCompleted: Qt.callLater(peek.load)

    Column {
        id: head
        width: parent.width
        topPadding: 16
        bottomPadding: 16

        Row {
            x: 16
            width: parent.width - 32
            spacing: 14
            FxArt {
                objectName: "suggestionCover"
                width: 72
                height: 72
                address: peek.cover
                radius: 6
                glyph: "person"
                decodeWidth: 160
            }
            Column {
                width: parent.width - 72 - 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                FxText {
                    objectName: "suggestionTitle"
                    width: parent.width
                    style: Fx.derive(Fx.displayStyle, 18, Fx.text)
                    lineHeight: 24
                    lineHeightMode: Text.FixedHeight
                    textFormat: Text.PlainText
                    text: peek.title
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                FxText {
                    objectName: "suggestionLine"
                    width: parent.width
                    style: Fx.derive(Fx.body, 13, Fx.sub)
                    textFormat: Text.PlainText
                    text: peek.line
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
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
        objectName: "suggestionTracks"
        readonly property real preferred: peek.state === "ready" ? peek.listHeight : peek.state === "empty" ? 64 : 96
        anchors.top: divider.bottom
        width: parent.width
        height: Math.max(0, Math.min(preferred, card.height - head.height - 1 - (peek.hasAppleMusic ? 1 + appleRow.height : 0)))

        FxSpinner {
            objectName: "suggestionLoading"
            visible: peek.state === "loading"
            anchors.centerIn: parent
            size: 12
        }
        Column {
            objectName: "suggestionFailed"
            visible: peek.state === "failed"
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 10
            FxText {
                objectName: "suggestionError"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                style: Fx.derive(Fx.body, 12.5, Fx.sub)
                textFormat: Text.PlainText
                text: peek.errorText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            FxPill {
                objectName: "suggestionRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                compact: true
                height: 28
                label: "Try again"
                action: () => peek.load()
            }
        }
        FxText {
            objectName: "suggestionEmpty"
            visible: peek.state === "empty"
            anchors.centerIn: parent
            style: Fx.derive(Fx.body, 12.5, Fx.sub)
            text: "No tracks listed"
        }
        ListView {
            id: rows
            objectName: "suggestionRows"
            visible: peek.state === "ready"
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: peek.rows
            delegate: Item {
                id: row
                objectName: "suggestionRow"
                required property var modelData
                required property int index
                readonly property bool playing: modelData.playing
                readonly property bool previewable: modelData.hasPreview
                readonly property bool hot: hover.hovering && previewable
                width: ListView.view.width
                height: 40

                Hover { id: hover }
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: row.hot || row.playing ? Fx.raisedHigh : "transparent"
                }
                Item {
                    id: numberCell
                    x: 6
                    width: 28
                    height: parent.height
                    FxSpinner {
                        visible: row.modelData.loading
                        anchors.centerIn: parent
                        size: 12
                    }
                    FxIcon {
                        objectName: "suggestionRowGlyph"
                        visible: row.previewable && !row.modelData.loading
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        size: 14
                        icon: row.playing ? "pause" : "play"
                        color: row.playing || hover.hovering ? Fx.accent : Fx.sub
                        FxTip {
                            message: row.playing ? "Stop the preview" : "Play a 30-second preview"
                            side: "right"
                        }
                    }
                    FxText {
                        visible: !row.previewable
                        anchors.centerIn: parent
                        style: Fx.derive(Fx.monoStyle, 11.5, Fx.sub)
                        text: row.modelData.number
                    }
                }
                FxText {
                    objectName: "suggestionRowName"
                    anchors.left: numberCell.right
                    anchors.leftMargin: 8
                    anchors.right: duration.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    style: Fx.derive(Fx.body, 13.5, row.playing ? Fx.accent : row.previewable ? Fx.text : Fx.sub)
                    textFormat: Text.PlainText
                    text: row.modelData.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                FxText {
                    id: duration
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    style: Fx.derive(Fx.monoStyle, 11.5, Fx.sub)
                    text: row.modelData.duration
                }
                Tap {
                    objectName: "suggestionRowTap"
                    action: row.previewable ? () => peek.toggle(row.index) : null
                }
            }
        }
    }

    Rectangle {
        id: appleDivider
        visible: peek.hasAppleMusic
        anchors.top: trackArea.bottom
        width: parent.width
        height: 1
        color: Fx.line
    }
    Item {
        id: appleRow
        objectName: "suggestionApple"
        visible: peek.hasAppleMusic
        anchors.top: appleDivider.bottom
        width: parent.width
        height: 56
        Rectangle {
            id: badge
            objectName: "suggestionAppleBadge"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            height: 32
            width: badgeRow.implicitWidth + 20
            radius: 7
            color: "#000000"
            border.width: 1
            border.color: Fx.line
            Accessible.role: Accessible.Link
            Accessible.name: "Listen on Apple Music"
            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 6
                FxIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    size: 14
                    icon: "music"
                    color: "#ffffff"
                }
                FxText {
                    anchors.verticalCenter: parent.verticalCenter
                    style: Fx.derive(Fx.body, 12, "#ffffff")
                    text: "Apple Music"
                }
            }
            FxTip { message: "Open on Apple Music"; side: "right" }
            Tap { action: () => peek.openAppleMusic() }
        }
        FxText {
            anchors.left: badge.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.body, 11.5, Fx.dim)
            text: "30-second previews provided courtesy of iTunes"
            wrapMode: Text.Wrap
            maximumLineCount: 2
        }
    }
}
