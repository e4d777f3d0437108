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
    // The list's shade lies over the hero's top edge, where the page is scrolled.
    property bool shaded: false
    readonly property bool liveWall: liveLayer !== null && settled && wallClip.visible
    // Something of the hero has the keys: its focus ring shows only in the page.
    readonly property bool holdsFocus: {
        for (let at = Window.activeFocusItem; at; at = at.parent)
            if (at === hero) return true
        return false
    }

    implicitHeight: Math.max(224, overWall.contentHeight + 32 + 36)

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 12
        color: Fx.raised
        border.width: 1
        border.color: Fx.line
    }

    // The part of the wall that shows: the wall is laid out inside the hero's border, and drawn
    // from where the card's colour over its left part stops covering it whole.
    Item {
        id: wallClip
        x: overWall.wallFrom
        y: 1
        width: Math.max(0, hero.width - 1 - x)
        height: Math.max(0, hero.height - 2)
        visible: hero.page !== null && hero.page.wallShown
        clip: true
        HomeWall {
            x: 1 - wallClip.x
            width: hero.width - 2
            height: wallClip.height
            wall: hero.page ? hero.page.wall : null
            pictures: !hero.liveWall
        }
    }

    // What lies over the wall: drawn here, and again over the live drawings of the wall.
    HeroOverWall {
        id: overWall
        anchors.fill: parent
        page: hero.page
        surround: hero.surround
        wallShown: wallClip.visible
    }

    // The live drawing of the wall, over the wall's place in the card's live slot: the card's fill,
    // the covers and a copy of what lies over them (a picture of its own, drawn again only when
    // that changes), clipped to the part of the wall its page shows. Between fades all of it is
    // kept as one still, opaque picture, which a frame in which only something else moved (the
    // sidebar's meters, the seek bar) copies without blending. While a cover fades it is drawn
    // straight into each frame instead: a picture would be drawn again at every step and then
    // copied. It stays made while there is a live slot, so that its covers are there whenever the
    // page stands still again.
    // While the pointer is off the hero, the keys are elsewhere, the page is not scrolled (the
    // list's shade would lie over the hero) and nothing else lies over it, the wall draws in a
    // window of its own over its place instead, with its own copy of what lies over the covers:
    // a fade then leaves the main window undrawn, and the drawing here stands still.
    LiveSpot {
        id: spot
        item: wallClip
        live: hero.liveWall ? hero.liveLayer : null
    }
    HoverHandler { id: heroHover }
    Loader {
        active: hero.liveLayer !== null
        sourceComponent: LiveWindowPlace {
            id: place
            objectName: "heroLiveWall"
            parent: hero.liveWall ? hero.liveLayer : hero
            visible: hero.liveWall
            x: spot.seen.x
            y: spot.seen.y
            width: spot.seen.width
            height: spot.seen.height
            clip: true
            wanted: hero.liveWall && !heroHover.hovered && !hero.shaded && !hero.holdsFocus
            frame: hero
            // What lies in the card is the page's picture and this drawing.
            coveredFrom: hero.liveLayer ? hero.liveLayer.parent : null
            frameRadius: 12
            frameInset: 1
            fill: Fx.raised
            Item {
                id: drawn
                objectName: "heroLiveWallHere"
                visible: !place.up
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
                    x: 1 - wallClip.x
                    width: hero.width - 2
                    height: wallClip.height
                    wall: hero.page ? hero.page.wall : null
                    copy: true
                    // Still while the other window draws the wall (its fades would ask this
                    // window for frames) and while the page draws it.
                    fades: place.visible && !place.up
                }
                ShaderEffectSource {
                    anchors.fill: parent
                    sourceItem: overWall
                    sourceRect: Qt.rect(wallClip.x, wallClip.y, drawn.width, drawn.height)
                }
            }
            Item {
                objectName: "heroOwnWall"
                parent: place.content
                x: spot.rect.x - spot.seen.x
                y: spot.rect.y - spot.seen.y
                width: wallClip.width
                height: wallClip.height
                // On the window's own fill.
                HomeWall {
                    x: 1 - wallClip.x
                    width: hero.width - 2
                    height: wallClip.height
                    wall: hero.page ? hero.page.wall : null
                    copy: true
                    reports: false
                }
                HeroOverWall {
                    x: -wallClip.x
                    y: -wallClip.y
                    width: hero.width
                    height: hero.height
                    page: hero.page
                    surround: hero.surround
                    wallShown: true
                }
            }
        }
    }
}
