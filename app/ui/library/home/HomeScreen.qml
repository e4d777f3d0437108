import QtQuick
import Kestrand

// The home section: the sections the user chose, in their order, 36 px apart in one scroll: the
// hero, the audiobooks in progress, the playlists, the saved radios and the album rows. Coming
// back shows what the last visit loaded at once; each visit starts at the top.
Item {
    id: screen
    objectName: "homeScreen"

    property var navigator: null
    property var shellModel: null
    // The live slot of the card the page lies in (ShellCard.live) and whether the page stands
    // still there (no transition moves it), as the shell's page gives them.
    property Item liveLayer: null
    property bool settled: true
    // While it stands still over a card that keeps a still picture, the hero's wall is drawn in the
    // live slot, and so is the shade under the top edge, which lies over the wall when it scrolls.
    // While the card draws its content straight into each frame (it is resized, or something in
    // it moves), they are drawn in the page.
    readonly property bool liveShown: liveLayer !== null && liveLayer.keptStill === true && settled
                                      && GraphicsInfo.api !== GraphicsInfo.Software
    property var pages: shellModel ? shellModel.pages : null

    readonly property alias model: page
    readonly property var menus: pages ? pages.menus : null

    HomePage {
        id: page
        pages: screen.pages
    }

    function windowPoint(global) {
        const window = screen.Window.window
        return window ? Qt.point(global.x - window.x, global.y - window.y) : global
    }
    function seeAll(kind) {
        if (screen.navigator) screen.navigator.push(page.recentPage(kind))
    }

    Flickable {
        id: scroll
        objectName: "homeScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 32 + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            y: 32
            width: scroll.width
            spacing: 36

            Repeater {
                model: page.blocks
                Loader {
                    objectName: "homeBlock_" + modelData
                    width: column.width
                    sourceComponent: modelData === "shuffle" ? heroBlock
                                   : modelData === "continue" ? continueBlock
                                   : modelData === "playlists" ? playlistsBlock
                                   : modelData === "radios" ? radiosBlock
                                   : modelData === "added" ? addedBlock
                                   : modelData === "played" ? playedBlock
                                   : modelData === "random" ? randomBlock : null
                }
            }
        }
    }
    SmoothWheel { flickable: scroll }
    Item {
        parent: screen.liveShown ? screen.liveLayer : screen
        anchors.fill: parent
        z: 1
        visible: screen.visible
        ScrollShadow { id: scrollShade; target: scroll }
    }

    Component {
        id: heroBlock
        Item {
            height: hero.implicitHeight
            HomeHero {
                id: hero
                x: 32
                width: parent.width - 64
                height: implicitHeight
                page: screen.model
                liveLayer: screen.liveLayer !== null && GraphicsInfo.api !== GraphicsInfo.Software ? screen.liveLayer : null
                settled: screen.liveShown
                shaded: scrollShade.visible
            }
        }
    }

    Component {
        id: continueBlock
        Column {
            HomeRowHeader {
                width: parent.width
                title: "Continue listening"
            }
            ContinueRow {
                objectName: "homeContinueCards"
                scroller: scroll
                width: parent.width
                books: page.continueBooks
                menuAt: (entries, point) => FxMenuHost.show(screen, screen.windowPoint(point), entries)
            }
        }
    }

    Component {
        id: playlistsBlock
        Column {
            HomeRowHeader {
                width: parent.width
                title: "Playlists"
            }
            CardStrip {
                objectName: "homePlaylistCards"
                scroller: scroll
                width: parent.width
                model: page.playlists
                delegate: AlbumCard {
                    objectName: "homePlaylistCard"
                    width: 168
                    height: 218
                    address: modelData.address
                    title: modelData.name
                    subtitle: modelData.subtitle
                    glyph: "listMusic"
                    open: () => page.openPlaylist(modelData.playlist)
                    play: () => page.playPlaylist(modelData.playlist)
                    menu: (point) => FxMenuHost.show(screen, screen.windowPoint(point), page.playlistMenu(modelData.playlist))
                }
            }
        }
    }

    Component {
        id: radiosBlock
        Column {
            readonly property var cards: page.radios
            HomeRowHeader {
                width: parent.width
                title: "Radios"
            }
            CardStrip {
                id: radioRow
                objectName: "homeRadioCards"
                scroller: scroll
                width: parent.width
                model: parent.cards ? parent.cards.radios : []
                readonly property var cards: parent.cards
                delegate: RadioCard {
                    objectName: "homeRadioCard"
                    width: 168
                    height: 218
                    radio: modelData
                    pages: screen.pages
                    selected: radioRow.cards.selected === modelData.id
                    live: radioRow.cards.liveId === modelData.id
                    playing: radioRow.cards.playing
                    clicked: () => radioRow.cards.click(modelData.id)
                    play: () => radioRow.cards.play(modelData.id)
                    togglePin: () => radioRow.cards.togglePin(modelData.id)
                    menu: (point) => FxMenuHost.show(screen, point, radioRow.cards.menu(modelData.id))
                }
            }
        }
    }

    Component {
        id: addedBlock
        HomeAlbumRow {
            row: page.addedRow
            pages: screen.pages
            scroller: scroll
            FxPill {
                objectName: "seeAllAdded"
                compact: true
                height: 30
                label: "See all"
                icon: "chevronRight"
                action: () => screen.seeAll("added")
            }
        }
    }
    Component {
        id: playedBlock
        HomeAlbumRow {
            row: page.playedRow
            pages: screen.pages
            scroller: scroll
            FxPill {
                objectName: "seeAllPlayed"
                compact: true
                height: 30
                label: "See all"
                icon: "chevronRight"
                action: () => screen.seeAll("played")
            }
        }
    }
    Component {
        id: randomBlock
        HomeAlbumRow {
            row: page.randomRow
            pages: screen.pages
            scroller: scroll
            FxPill {
                objectName: "reroll"
                compact: true
                height: 30
                label: "Reroll"
                icon: "refresh"
                action: () => page.reroll()
            }
        }
    }
}
