import QtQuick
import Kestrand

// The radios section: every saved radio of the connected sources as cards or rows. One click
// selects a radio, a second within 400 ms starts it; the hover play button starts it at once.
Item {
    id: screen
    objectName: "radiosScreen"

    property var navigator: null
    property var shellModel: null
    property var pages: shellModel ? shellModel.pages : null

    readonly property alias model: page
    readonly property var cards: page.cards

    RadiosPage {
        id: page
        pages: screen.pages
    }

    function openMenu(radioId, point) {
        if (cards) FxMenuHost.show(screen, point, cards.menu(radioId))
    }

    PageHeader {
        id: header
        width: parent.width
        title: "Radios"
        subtitle: page.subtitle
        ViewToggle {
            objectName: "radiosViewToggle"
            grid: page.grid
            choose: (grid) => { page.grid = grid }
        }
    }

    Item {
        id: body
        y: header.height
        width: parent.width
        height: parent.height - header.height

        FxEmpty {
            objectName: "radiosEmpty"
            anchors.fill: parent
            visible: !screen.cards || screen.cards.count === 0
            title: "No radios yet"
            hint: "Right-click a track, album, artist or genre and choose Start radio. Each one you start is kept here."
        }

        CardGrid {
            id: grid
            objectName: "radiosGrid"
            anchors.fill: parent
            visible: page.grid && screen.cards && screen.cards.count > 0
            cardWidth: 168
            model: visible ? screen.cards.radios : []
            delegate: Component {
                RadioCard {
                    objectName: "radioCard"
                    width: grid.cells.cellWidth
                    height: grid.cells.cellHeight
                    radio: modelData
                    pages: screen.pages
                    selected: screen.cards.selected === modelData.id
                    live: screen.cards.liveId === modelData.id
                    playing: screen.cards.playing
                    clicked: () => screen.cards.click(modelData.id)
                    play: () => screen.cards.play(modelData.id)
                    togglePin: () => screen.cards.togglePin(modelData.id)
                    menu: (point) => screen.openMenu(modelData.id, point)
                }
            }
        }

        ListView {
            id: list
            objectName: "radiosList"
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            visible: !page.grid && screen.cards && screen.cards.count > 0
            topMargin: 8
            bottomMargin: 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: visible ? screen.cards.radios : []
            delegate: RadioRow {
                objectName: "radioRow"
                width: list.width
                radio: modelData
                pages: screen.pages
                selected: screen.cards.selected === modelData.id
                live: screen.cards.liveId === modelData.id
                playing: screen.cards.playing
                clicked: () => screen.cards.click(modelData.id)
                play: () => screen.cards.play(modelData.id)
                togglePin: () => screen.cards.togglePin(modelData.id)
                menu: (point) => screen.openMenu(modelData.id, point)
            }
        }
        SmoothWheel { flickable: list.visible ? list : null }

        ScrollShadow {
            target: page.grid ? grid.view : list
        }
    }
}
