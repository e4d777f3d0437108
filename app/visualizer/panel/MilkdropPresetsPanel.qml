import QtQuick
import Kestrand

// The presets card over the Milkdrop picture, 380 wide: its header with the library's count,
// the way into adding presets, the presets folder and the close button; below it the search, the
// list of the tab shown (all, favourites, hidden) and the tabs; or, while adding presets, the
// drop area. Escape clears a selection first, then closes the card.
FocusScope {
    id: card
    objectName: "milkdropPresetsPanel"

    property var presets: null
    property bool importing: false
    property var onClose: null
    readonly property alias model: cardState

    width: 380
    focus: true

    function close() { if (typeof card.onClose === "function") card.onClose() }

    MilkdropPresetsPanelState {
        id: cardState
        presets: card.presets
        Component.onCompleted: cardState.importing = card.importing
    }

    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Escape) { event.accepted = false; return }
        event.accepted = true
        if (cardState.escape()) card.close()
    }
    Component.onCompleted: card.forceActiveFocus()

    // The card takes its own clicks, so that they never reach the layer that closes it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: cardState.letGo()
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Fx.panel
        border.width: 1
        border.color: Fx.line
    }

    // Header.
    Item {
        id: header
        x: 14
        y: 10
        width: parent.width - 28
        height: 36
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            FxText {
                objectName: "presetsTitle"
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.cardTitle
                text: cardState.title
            }
            FxText {
                objectName: "presetsCount"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                style: Fx.derive(Fx.small, 0, Fx.dim)
                text: cardState.countText
            }
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            FxIconButton {
                objectName: cardState.importing ? "backToPresets" : "addPresets"
                icon: cardState.importing ? "chevronLeft" : "plus"
                tooltip: cardState.importing ? "Back to presets" : "Add presets"
                action: () => { cardState.importing = !cardState.importing }
            }
            FxIconButton {
                objectName: "showPresetsFolder"
                icon: "externalLink"
                tooltip: "Show in file manager"
                action: () => cardState.reveal()
            }
            FxIconButton {
                objectName: "closePresets"
                icon: "x"
                tooltip: "Close"
                action: () => card.close()
            }
        }
    }

    Item {
        id: body
        x: 0
        y: header.y + header.height + 8
        width: parent.width
        height: parent.height - y

        ImportSurface {
            visible: cardState.importing
            anchors.fill: parent
            presets: card.presets
            onDone: () => { cardState.importing = false }
        }

        FxSpinner {
            visible: !cardState.importing && !cardState.ready
            anchors.centerIn: parent
            size: 18
        }

        Column {
            objectName: "noPresetsYet"
            visible: !cardState.importing && cardState.libraryEmpty
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 10
            FxText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                style: Fx.derive(Fx.body, 0, undefined, 700)
                text: "No presets yet"
            }
            FxText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: Fx.derive(Fx.body, 13, Fx.sub)
                text: "Add MilkDrop presets (.milk files) to see them here."
            }
            FxPill {
                anchors.horizontalCenter: parent.horizontalCenter
                label: "Add presets"
                icon: "plus"
                primary: true
                action: () => { cardState.importing = true }
            }
        }

        Item {
            id: lists
            visible: !cardState.importing && cardState.ready && !cardState.libraryEmpty
            anchors.fill: parent

            KitInput {
                id: search
                objectName: "presetsSearch"
                x: 14
                width: parent.width - 28
                inputHeight: 34
                icon: "search"
                hint: "Search presets"
                label: "Search presets"
                fieldName: "presetsSearchField"
                text: cardState.search
                onChanged: (text) => { cardState.search = text }
                Component.onCompleted: search.forceFocus()
            }

            ListView {
                id: list
                objectName: "presetsList"
                x: 8
                y: search.y + search.height + 8
                width: parent.width - 16
                height: tabs.y - 8 - y
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: cardState.rows
                visible: cardState.shownCount > 0
                cacheBuffer: 0
                delegate: PresetRow {
                    width: ListView.view.width
                    tapAction: (modifiers) => cardState.tap(index, modifiers)
                    favoriteAction: (on) => cardState.setFavorite(index, on)
                    hideAction: (on) => cardState.setHidden(index, on)
                    menuAction: (item, x, y) => FxMenuHost.show(item, item.mapToItem(null, x, y), cardState.menu(index), { minWidth: 220 })
                }
                Connections {
                    target: cardState
                    function onScrollReset() { list.contentY = cardState.startScroll }
                }
                Component.onCompleted: list.contentY = cardState.startScroll
            }

            Column {
                objectName: "presetsNothing"
                visible: cardState.shownCount === 0
                anchors.centerIn: list
                width: list.width - 32
                spacing: 6
                FxText {
                    objectName: "presetsNothingTitle"
                    visible: text !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    style: Fx.derive(Fx.body, 0, undefined, 700)
                    text: cardState.nothingLine !== "" ? "" : cardState.emptyTitle
                }
                FxText {
                    objectName: "presetsNothingLine"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    style: Fx.derive(Fx.body, 13, Fx.dim)
                    text: cardState.nothingLine !== "" ? cardState.nothingLine : cardState.emptyLine
                }
            }

            Rectangle {
                x: 0
                y: tabs.y - 8
                width: parent.width
                height: 1
                color: Fx.divider
            }
            PresetTabs {
                id: tabs
                x: 14
                y: parent.height - 14 - height
                width: parent.width - 28
                shown: cardState.shown
                onSelect: (tab) => cardState.show(tab)
            }
        }
    }
}
