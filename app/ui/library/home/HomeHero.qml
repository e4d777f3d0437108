import QtQuick
import Kestrand

// The hero of the home page: "Your whole collection", the headline, the collection's numbers
// with the folder scan under them, and the pills to shuffle everything or play what came last,
// over the wall of covers, which can be clicked only on the card's right part.
Item {
    id: hero
    objectName: "homeHero"

    property var page: null
    // The solid colour the card lies on, which its corners show.
    property color surround: Fx.panel
    // The live slot of the card the page lies in (null where there is none), and whether the page
    // stands still in it: the wall is then drawn there, over the card's still picture, so that a
    // fade of a cover draws the wall again and leaves the page's picture as it is.
    property Item liveLayer: null
    property bool settled: true
    readonly property bool liveWall: liveLayer !== null && settled && wallClip.visible

    implicitHeight: Math.max(224, content.height + 32 + 36)

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 12
        color: Fx.raised
        border.width: 1
        border.color: Fx.line
    }

    Item {
        id: wallClip
        anchors.fill: parent
        anchors.margins: 1
        visible: hero.page !== null && hero.page.wallShown
        clip: true
        HomeWall {
            anchors.fill: parent
            wall: hero.page ? hero.page.wall : null
            pictures: !hero.liveWall
        }
    }

    // What lies over the wall: drawn here, and again over the live drawing of the wall.
    Item {
        id: overWall
        anchors.fill: parent

        // The wall's corners outside its 10 px rounded shape, painted as the card shows there: its
        // fill, then its border and what lies around it over that. Plain rectangles, so that a swap of
        // a cover draws no mask over the whole wall.
        Item {
            objectName: "heroWallCorners"
            anchors.fill: parent
            anchors.margins: 1
            visible: wallClip.visible && GraphicsInfo.api !== GraphicsInfo.Software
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
                width: hero.width
                height: hero.height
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
                    border.color: hero.surround
                }
            }
        }

        // The card's colour over the left part, fading out to the right; clicks pass through.
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 10
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Fx.raised }
                GradientStop { position: 0.38; color: Fx.raised }
                GradientStop { position: 0.78; color: Qt.rgba(Fx.raised.r, Fx.raised.g, Fx.raised.b, 0.1) }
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
                height: hero.page && hero.page.numbersShown ? 20 : hero.page && hero.page.statsSpacer ? 18 : 0
                Row {
                    visible: hero.page !== null && hero.page.numbersShown
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    FxText {
                        objectName: "heroTotal"
                        style: Fx.monoAt(13.5, Fx.sub)
                        text: hero.page ? hero.page.totalText : ""
                    }
                    FxText {
                        style: Fx.derive(Fx.body, 13.5, Fx.sub)
                        text: hero.page ? hero.page.tracksWord : ""
                    }
                    FxText {
                        objectName: "heroAlbums"
                        style: Fx.monoAt(13.5, Fx.sub)
                        text: hero.page ? hero.page.albumsText : ""
                    }
                    FxText {
                        id: albumsWord
                        style: Fx.derive(Fx.body, 13.5, Fx.sub)
                        text: hero.page ? hero.page.albumsWord : ""
                    }
                    FxText {
                        objectName: "heroFrom"
                        visible: text !== ""
                        width: Math.max(0, parent.width - x)
                        style: Fx.derive(Fx.body, 13.5, Fx.sub)
                        text: hero.page && hero.page.fromText !== "" ? " · " + hero.page.fromText : ""
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
            HomeScanStatus {
                width: parent.width
                page: hero.page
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
                    action: hero.page && hero.page.shuffleEnabled ? () => hero.page.shuffleEverything() : null
                }
                FxPill {
                    objectName: "heroPlayRecent"
                    height: 42
                    icon: "play"
                    label: "Play recently added"
                    action: hero.page && hero.page.playRecentEnabled ? () => hero.page.playRecentlyAdded() : null
                }
            }
        }
    }

    // The live drawing of the wall, over the wall's place in the card's live slot: the card's fill,
    // the covers and a copy of what lies over them (a picture of its own, drawn again only when
    // that changes), clipped to the part of the wall its page shows. Between fades all of it is
    // kept as one still, opaque picture, which a frame in which only something else moved (the
    // sidebar's meters, the seek bar) copies without blending. While a cover fades it is drawn
    // straight into each frame instead: a picture would be drawn again at every step and then
    // copied. It stays made while there is a live slot, so that its covers are there whenever the
    // page stands still again.
    LiveSpot {
        id: spot
        item: wallClip
        live: hero.liveWall ? hero.liveLayer : null
    }
    Loader {
        active: hero.liveLayer !== null
        sourceComponent: Item {
            objectName: "heroLiveWall"
            parent: hero.liveWall ? hero.liveLayer : hero
            visible: hero.liveWall
            x: spot.seen.x
            y: spot.seen.y
            width: spot.seen.width
            height: spot.seen.height
            clip: true
            Item {
                id: drawn
                x: spot.rect.x - spot.seen.x
                y: spot.rect.y - spot.seen.y
                // Whole pixels, so that the picture of what lies over the covers is copied pixel
                // for pixel.
                width: Math.ceil(wallClip.width)
                height: Math.ceil(wallClip.height)
                layer.enabled: drawnWall.fading === 0
                layer.effect: ShaderEffect { blending: false }
                Rectangle {
                    anchors.fill: parent
                    color: Fx.raised
                }
                HomeWall {
                    id: drawnWall
                    width: wallClip.width
                    height: wallClip.height
                    wall: hero.page ? hero.page.wall : null
                    copy: true
                }
                ShaderEffectSource {
                    anchors.fill: parent
                    sourceItem: overWall
                    sourceRect: Qt.rect(1, 1, drawn.width, drawn.height)
                }
            }
        }
    }
}
