import QtQuick
import Kestrand

// What lies over the home hero's wall of covers: the wall's rounded corners painted as the card
// shows there, the card's colour over the left part fading out to the right, and the hero's texts
// and pills. Drawn over the wall in the page, and again over each live drawing of the wall.
Item {
    id: over

    property var page: null
    // The solid colour the card lies on, which its corners show.
    property color surround: Fx.panel
    // The wall shows under it: its corners are painted.
    property bool wallShown: false
    // The height of the texts and pills.
    readonly property real contentHeight: content.height
    // Left of this x the card's colour covers the wall whole (the first 38 % of the wall's width):
    // the wall is drawn only from here on.
    readonly property real wallFrom: Math.max(1, Math.floor(1 + (width - 2) * 0.38))

    // The wall's corners outside its 10 px rounded shape, painted as the card shows there: its
    // fill, then its border and what lies around it over that. Plain rectangles, so that a swap of
    // a cover draws no mask over the whole wall.
    Item {
        objectName: "heroWallCorners"
        anchors.fill: parent
        anchors.margins: 1
        visible: over.wallShown && GraphicsInfo.api !== GraphicsInfo.Software
        clip: true
        // A band whose inner edge is the wall's rounded outline (a 10 px corner lies within
        // 4.2 px of its arc), reaching past the wall's edges, which the clip cuts.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -5
            radius: 10 + 5
            color: "transparent"
            border.width: 5
            border.color: Fx.raised
        }
        Item {
            x: -1
            y: -1
            width: over.width
            height: over.height
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: "transparent"
                border.width: 1
                border.color: Fx.line
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -5
                radius: 12 + 5
                color: "transparent"
                border.width: 5
                border.color: over.surround
            }
        }
    }

    // The card's colour over the wall's left part, fading out to the right; clicks pass through.
    // The colour is solid over the first 38 % of the wall and fades out by 78 %. Left of the wall's
    // start the card's own fill shows the same colour: the gradient begins a corner's width before
    // it, so that its rounded left corners lie over that fill.
    Rectangle {
        id: fadeOut
        readonly property real wallWidth: over.width - 2
        function at(part) { return Math.max(0, Math.min(1, (1 + part * wallWidth - x) / width)) }
        x: Math.max(1, over.wallFrom - radius)
        y: 1
        width: Math.max(0, over.width - 1 - x)
        height: Math.max(0, over.height - 2)
        radius: 10
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Fx.raised }
            GradientStop { position: fadeOut.at(0.38); color: Fx.raised }
            GradientStop { position: fadeOut.at(0.78); color: Qt.rgba(Fx.raised.r, Fx.raised.g, Fx.raised.b, 0.1) }
            GradientStop { position: 1.0; color: Qt.rgba(Fx.raised.r, Fx.raised.g, Fx.raised.b, 0.1) }
        }
    }

    // Covers take clicks only on the right part.
    MouseArea {
        objectName: "heroNoTaps"
        width: parent.width * 271 / 450
        height: parent.height
        acceptedButtons: Qt.AllButtons
    }

    MouseArea {
        anchors.fill: content
        acceptedButtons: Qt.AllButtons
    }

    Column {
        id: content
        x: 36
        y: 32
        width: Math.min(520, parent.width - 72)
        spacing: 0

        FxText {
            style: Fx.label
            text: "Your whole collection"
        }
        Item { width: 1; height: 16 }
        FxText {
            objectName: "heroHeadline"
            width: parent.width
            style: Fx.derive(Fx.displayStyle, 38)
            lineHeight: 40
            wrapMode: Text.WordWrap
            text: "Everything you own, one\u00a0shuffle\u00a0away."
        }
        Item { width: 1; height: 16 }
        Item {
            objectName: "heroStats"
            width: parent.width
            height: over.page && over.page.numbersShown ? 20 : over.page && over.page.statsSpacer ? 18 : 0
            Row {
                visible: over.page !== null && over.page.numbersShown
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                FxText {
                    objectName: "heroTotal"
                    style: Fx.monoAt(13.5, Fx.sub)
                    text: over.page ? over.page.totalText : ""
                }
                FxText {
                    style: Fx.derive(Fx.body, 13.5, Fx.sub)
                    text: over.page ? over.page.tracksWord : ""
                }
                FxText {
                    objectName: "heroAlbums"
                    style: Fx.monoAt(13.5, Fx.sub)
                    text: over.page ? over.page.albumsText : ""
                }
                FxText {
                    id: albumsWord
                    style: Fx.derive(Fx.body, 13.5, Fx.sub)
                    text: over.page ? over.page.albumsWord : ""
                }
                FxText {
                    objectName: "heroFrom"
                    visible: text !== ""
                    width: Math.max(0, parent.width - x)
                    style: Fx.derive(Fx.body, 13.5, Fx.sub)
                    text: over.page && over.page.fromText !== "" ? " · " + over.page.fromText : ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
        HomeScanStatus {
            width: parent.width
            page: over.page
        }
        Item { width: 1; height: 16 }
        Flow {
            width: parent.width
            spacing: 10
            FxPill {
                objectName: "heroShuffle"
                height: 42
                primary: true
                icon: "shuffle"
                label: "Shuffle everything"
                action: over.page && over.page.shuffleEnabled ? () => over.page.shuffleEverything() : null
            }
            FxPill {
                objectName: "heroPlayRecent"
                height: 42
                icon: "play"
                label: "Play recently added"
                action: over.page && over.page.playRecentEnabled ? () => over.page.playRecentlyAdded() : null
            }
        }
    }
}
