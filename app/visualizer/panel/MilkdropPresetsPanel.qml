import QtQuick
import Qt.labs.qmlmodels
import Qt5Compat.GraphicalEffects
import Kestrand

// The presets card over the Milkdrop picture, 380 wide: its header with the library's count,
// the way into adding presets, the presets folder and the close button; below it the search, the
// list of the tab shown (all, flat or by kind; the favourites tree of the user's folders, which
// presets and folders are dragged into; the hidden ones) and the tabs; or, while adding presets,
// the drop area. Escape clears a selection first, then closes the card; the Escape that closes a
// menu is the menu host's alone and never reaches the card.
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
                width: parent.width - 28 - (searchButton.visible ? searchButton.width + 6 : 0)
                inputHeight: 34
                icon: "search"
                hint: "Search presets"
                label: "Search presets"
                fieldName: "presetsSearchField"
                text: cardState.search
                onChanged: (text) => { cardState.search = text }
                Component.onCompleted: search.forceFocus()
            }
            FxIconButton {
                id: searchButton
                objectName: cardState.favoritesTree ? "addFolder" : "groupByKind"
                visible: cardState.shown !== "hidden"
                x: parent.width - 14 - width
                y: search.y + (search.height - height) / 2
                boxSize: 34
                iconSize: 16
                icon: cardState.favoritesTree ? "folderPlus" : "list"
                active: cardState.byKind
                tooltip: cardState.favoritesTree ? "Add folder" : cardState.byKind ? "List A to Z" : "Group by kind"
                action: () => {
                    if (cardState.favoritesTree) cardState.addFolder()
                    else cardState.groupByKind(!cardState.byKind)
                }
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
                cacheBuffer: cardState.favoritesTree ? 2000 : 0
                topMargin: cardState.tree ? 4 : 0
                bottomMargin: cardState.favoritesTree ? 40 : cardState.tree ? 4 : 0

                readonly property var groupStyle: Fx.derive(Fx.small, 11.5, "#8C8995")
                function scrollTo(offset) { list.contentY = offset - list.topMargin }
                function offsetNow() { return list.contentY + list.topMargin }
                function maxOffset() { return Math.max(0, list.contentHeight + list.topMargin + list.bottomMargin - list.height) }

                // The list's own space around the rows: a click clears the selection; in Favorites a
                // right click opens the favourites menu.
                MouseArea {
                    id: listSpace
                    objectName: "presetsListSpace"
                    z: -1
                    y: -list.topMargin
                    width: list.width
                    height: Math.max(list.contentHeight + list.topMargin + list.bottomMargin, list.height)
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.RightButton && cardState.favoritesTree) {
                            FxMenuHost.show(listSpace, listSpace.mapToItem(null, mouse.x, mouse.y), cardState.favoritesMenu(-1), { minWidth: 200 })
                            return
                        }
                        cardState.letGo()
                    }
                }

                delegate: DelegateChooser {
                    role: "isFolder"
                    DelegateChoice {
                        roleValue: false
                        PresetRow {
                            width: ListView.view.width
                            groupStyle: list.groupStyle
                            dragSink: cardState.favoritesTree ? favDrag : null
                            tapAction: (modifiers) => cardState.tap(index, modifiers)
                            favoriteAction: (on) => cardState.setFavorite(index, on)
                            hideAction: (on) => cardState.setHidden(index, on)
                            menuAction: (item, x, y) => FxMenuHost.show(item, item.mapToItem(null, x, y), cardState.menu(index), { minWidth: 220 })
                        }
                    }
                    DelegateChoice {
                        roleValue: true
                        PresetFolderRow {
                            width: ListView.view.width
                            card: cardState
                            dragSink: cardState.favoritesTree ? favDrag : null
                            toggleAction: () => cardState.toggleFolder(index)
                            menuAction: isKind ? null
                                : (item, x, y) => FxMenuHost.show(item, item.mapToItem(null, x, y), cardState.favoritesMenu(index), { minWidth: 200 })
                        }
                    }
                }
                Connections {
                    target: cardState
                    function onScrollReset() { list.scrollTo(cardState.startScroll) }
                    function onFolderMade(folderId) {
                        folderScroll.folderId = folderId
                        folderScroll.restart()
                    }
                }
                Component.onCompleted: list.scrollTo(cardState.startScroll)

                // After the next frame: the new folder's row scrolled into sight.
                Timer {
                    id: folderScroll
                    property string folderId: ""
                    interval: 16
                    onTriggered: {
                        list.forceLayout()
                        const to = cardState.folderScroll(folderId, list.offsetNow(), list.height, list.maxOffset())
                        if (to !== undefined) list.scrollTo(to)
                    }
                }

                // While a drag's pointer is near an edge, the list scrolls.
                Timer {
                    interval: 16
                    repeat: true
                    running: favDrag.active
                    onTriggered: {
                        const step = cardState.edgeScrollStep(favDrag.pointer.y, list.height)
                        if (step === 0) return
                        const to = Math.max(0, Math.min(list.maxOffset(), list.offsetNow() + step))
                        if (to === list.offsetNow()) return
                        list.scrollTo(to)
                        favDrag.retarget()
                    }
                }
            }

            // The frame of the whole tree while the top level takes the drop.
            Rectangle {
                objectName: "topLevelDropFrame"
                x: list.x
                y: list.y
                width: list.width
                height: list.height
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: "#7C4DFF"
                visible: cardState.favoritesTree && cardState.dropHighlight === ""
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

    // A drag in the Favorites tree: started by pressing a row and moving, it follows the pointer
    // from row to row (each row's target: its folder, or the one holding it; the space around the
    // rows: the top level) and ends on the release.
    QtObject {
        id: favDrag
        objectName: "favDrag"
        property bool active: false
        property bool justDragged: false
        property point start: Qt.point(0, 0)
        property point pointer: Qt.point(0, 0) // in the list
        property point chip: Qt.point(0, 0)    // in the card
        property var target: undefined         // a target, or undefined outside the tree
        property var origin: null              // the pressed row's mouse area

        function pressed(item, mouse) {
            origin = item
            start = item.mapToItem(card, mouse.x, mouse.y)
            justDragged = false
        }
        function moved(item, row, mouse) {
            const at = item.mapToItem(card, mouse.x, mouse.y)
            if (!active) {
                if (Math.abs(at.x - start.x) + Math.abs(at.y - start.y) < 6) return
                if (!cardState.startDrag(row)) return
                active = true
            }
            chip = at
            pointer = item.mapToItem(list, mouse.x, mouse.y)
            retarget()
        }
        function retarget() {
            let found = undefined
            if (pointer.x >= 0 && pointer.x < list.width && pointer.y >= 0 && pointer.y < list.height) {
                const row = list.indexAt(pointer.x, pointer.y + list.contentY)
                found = row < 0 ? "" : cardState.targetOf(row)
            }
            if (found === target) return
            if (target !== undefined) cardState.dragLeft()
            target = found
            if (found !== undefined) cardState.dragOver(found)
        }
        function released() {
            if (!active) return
            if (target !== undefined) cardState.drop(target)
            justDragged = true
            ended()
        }
        function ended() {
            origin = null
            active = false
            target = undefined
            cardState.dragEnded()
        }
    }

    // The picture that follows the pointer while dragging.
    Rectangle {
        objectName: "favDragChip"
        visible: favDrag.active
        z: 100
        x: favDrag.chip.x + 14
        y: favDrag.chip.y + 10
        width: chipRow.width + 22
        height: chipRow.height + 14
        radius: 8
        color: Fx.raised
        border.width: 1
        border.color: Fx.line
        RectangularGlow {
            z: -1
            visible: GraphicsInfo.api !== GraphicsInfo.Software
            y: 4
            width: parent.width
            height: parent.height
            glowRadius: 8
            spread: 0
            color: "#99000000"
            cornerRadius: 8 + glowRadius
        }
        Row {
            id: chipRow
            x: 10
            y: 7
            spacing: 6
            FxIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: cardState.dragIsFolder ? 15 : 14
                height: width
                size: width
                icon: cardState.dragIsFolder ? "folder" : "starFilled"
                color: cardState.dragIsFolder ? Fx.dim : PlateLook.favorite
            }
            FxText {
                objectName: "favDragChipText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 260 - 22 - 20)
                style: Fx.row
                text: cardState.dragText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
