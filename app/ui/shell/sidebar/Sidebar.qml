import QtQuick
import QtQuick.Controls
import Kestrand

// The left column of the library shell: the source switcher, the sections in the user's order,
// the playlists and the pinned radios, and the foot with the analyzer and collapse buttons over
// its bottom edge. Its content is laid out at the target width at once and clipped; only the
// visible width animates, and only for a change the user chose.
Item {
    id: sidebar
    objectName: "sidebar"

    property string section: "albums"
    property string playlistId: ""
    property bool narrow: false
    property var onSelect: null
    property var onOpenPlaylist: null
    property var onNewPlaylist: null
    property var onNewSmartPlaylist: null
    property var onSettings: null
    property var onManageSources: null // the Sources page of the settings, or null where it cannot open
    // The library actions of the window: playlist and radio menus, drops of tracks, radios.
    property var libraryView: null
    // Where the foot with its live analyzer is drawn when the sidebar is kept as a still picture:
    // an item over it of the same size (the card's live slot), or null to draw it in the sidebar.
    property Item liveLayer: null

    property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property alias model: sidebarModel
    readonly property bool collapsed: sidebarModel.collapsed
    readonly property real inset: collapsed ? 8 : 12
    readonly property real rowHeight: collapsed ? 38 : 34

    SidebarModel {
        id: sidebarModel
        stores: sidebar.storeTree
        section: sidebar.section
        narrow: sidebar.narrow
        playlistId: sidebar.playlistId
        libraryView: sidebar.libraryView
        settingsAvailable: typeof sidebar.onSettings === "function"
        onSettingsAsked: (row) => { if (typeof sidebar.onSettings === "function") sidebar.onSettings(row) }
    }

    WaitingOn {
        id: waitingOn
        appState: sidebarModel.appState
        filter: sidebarModel.filter
    }

    // The rows the arrows move through, top to bottom.
    readonly property bool hasSelectedRow: sidebar.playlistId !== ""
                                           || sidebarModel.sections.some((entry) => entry.name === sidebar.section)
    function shownRows() {
        const found = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible) continue
                if (child.sidebarRow === true) {
                    if (typeof child.tapAction === "function") found.push(child)
                } else {
                    walk(child)
                }
            }
        }
        walk(scroller.contentItem)
        const placed = found.map((row) => ({ row: row, y: row.mapToItem(scroller.contentItem, 0, 0).y }))
        placed.sort((a, b) => a.y - b.y)
        return placed.map((entry) => entry.row)
    }
    function stepFrom(row, by) {
        const rows = shownRows()
        const at = rows.indexOf(row)
        const next = rows[Math.max(0, Math.min(rows.length - 1, at + by))]
        if (!next || next === row) return
        next.forceActiveFocus(Qt.TabFocusReason)
        // The row stays in view, clear of the pinned head and of the foot.
        const y = next.mapToItem(scroller.contentItem, 0, 0).y
        const top = scroller.contentY + (scroller.headPinned && !sidebar.inHead(next) ? head.height : 0)
        const bottom = scroller.contentY + scroller.height - sidebar.footHeight
        let to = scroller.contentY
        if (y < top) to -= top - y
        else if (y + next.height > bottom) to += y + next.height - bottom
        scroller.contentY = Math.max(0, Math.min(Math.max(0, scroller.contentHeight - scroller.height), to))
    }
    function inHead(row) {
        for (let at = row; at; at = at.parent)
            if (at === head) return true
        return false
    }

    clip: true
    implicitWidth: shownWidth
    property real shownWidth: sidebarModel.targetWidth
    Behavior on shownWidth {
        enabled: sidebarModel.animateWidth
        NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
    }

    // The analyzer's opening, 0 closed to 1 open, following the preference.
    property real opening: sidebarModel.analyzerOpen ? 1 : 0
    Behavior on opening { NumberAnimation { duration: 260 } }
    readonly property var footSizes: sidebarModel.footHeights(height - inset)
    readonly property real footHeight: {
        const t = 1 - Math.pow(1 - opening, 3)
        return footSizes.closed + (footSizes.open - footSizes.closed) * t
    }

    Flickable {
        id: scroller
        objectName: "sidebarScroll"
        x: 0
        y: sidebar.inset
        width: sidebarModel.targetWidth
        height: sidebar.height - sidebar.inset
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // The head stays at the top while there is room for it, the foot and three rows.
        readonly property bool headPinned: height - head.height >= sidebar.footHeight + 3 * sidebar.rowHeight

        Column {
            id: column
            width: scroller.width
            Item { width: 1; height: head.height }
            Item {
                width: parent.width
                height: playlistsList.height
                // The playlists and radios fade and ignore the pointer while the library waits.
                opacity: waitingOn.waiting ? 0.35 : 1
                enabled: !waitingOn.waiting
                Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                Column {
                    id: playlistsList
                    objectName: "sidebarPlaylists"
                    x: sidebar.inset
                    width: parent.width - 2 * sidebar.inset
                    FxText {
                        objectName: "noPlaylists"
                        visible: sidebarModel.playlistCount === 0 && !sidebar.collapsed
                        x: 10
                        width: parent.width - 20
                        height: 26
                        text: "No playlists yet"
                        style: Fx.derive(Fx.row, 13, Fx.dim)
                    }
                    Item {
                        // The rows of a long list are made only for a window a little larger
                        // than the shown part. Each slot shows the index of the window that
                        // leaves its number as remainder, so that scrolling moves a slot only
                        // when its row leaves the window; a dragged row keeps its slot.
                        id: playlistRows
                        readonly property int count: sidebarModel.playlistCount
                        readonly property real step: sidebar.rowHeight
                        readonly property int slots: Math.min(count, Math.ceil(scroller.height / step) + 3)
                        readonly property int first: Math.max(0, Math.min(count - slots,
                                                                          Math.floor((scroller.contentY - head.height) / step) - 1))
                        property int held: -1
                        width: parent.width
                        height: count * step
                        visible: count > 0
                        Repeater {
                            model: playlistRows.slots
                            delegate: PlaylistDropTarget {
                                id: target
                                required property int index
                                readonly property int inWindow: playlistRows.first
                                    + ((index - playlistRows.first % playlistRows.slots) % playlistRows.slots + playlistRows.slots) % playlistRows.slots
                                readonly property int at: playlistRows.held >= 0 && playlistRows.held % playlistRows.slots === index
                                                          ? playlistRows.held : inWindow
                                // Read again whenever the playlists change.
                                readonly property var row: (sidebarModel.playlistCount, sidebarModel.playlistAt(at))
                                objectName: "playlist_" + row.id
                                y: at * playlistRows.step
                                z: playlistRows.held === at ? 2 : 0
                                width: playlistRows.width
                                height: playlistRows.step
                                playlist: row.playlist
                                view: sidebarModel.libraryView
                                SidebarRow {
                                    width: target.width
                                    collapsed: sidebar.collapsed
                                    sidePad: 8
                                    label: target.row.name
                                    picture: "cover"
                                    cover: target.row.cover
                                    selected: target.row.id === sidebar.playlistId
                                    smart: target.row.smart
                                    dropHover: target.hovering
                                    marked: target.row.id === sidebarModel.playingPlaylistId
                                    moving: sidebarModel.playing
                                    tipTitle: target.row.name
                                    tipText: marked ? target.row.playingTip : target.row.tip
                                    rowIndex: target.at
                                    rowCount: playlistRows.count
                                    scrollArea: scroller
                                    tabStop: selected
                                    stepAction: sidebar.stepFrom
                                    tapAction: () => { if (typeof sidebar.onOpenPlaylist === "function") sidebar.onOpenPlaylist(target.row.playlist) }
                                    menuAction: (item, at) => FxMenuHost.show(item, at, sidebarModel.playlistMenu(target.row.id))
                                    dropAction: (from, to) => sidebarModel.movePlaylist(from, to)
                                    onDraggingChanged: playlistRows.held = dragging ? target.at : -1
                                }
                            }
                        }
                    }
                    Item {
                        objectName: "radiosHeader"
                        visible: sidebarModel.radios.length > 0
                        width: parent.width
                        height: sidebar.collapsed ? 12 : 46
                        FxText {
                            visible: !sidebar.collapsed
                            x: 10
                            y: 16
                            width: parent.width - 16
                            height: 26
                            text: "Radios"
                            style: Fx.derive(Fx.label, 12, Fx.dim, 600)
                        }
                    }
                    Repeater {
                        model: sidebarModel.radios
                        delegate: SidebarRow {
                            required property var modelData
                            objectName: "radio_" + modelData.id
                            width: playlistsList.width
                            collapsed: sidebar.collapsed
                            sidePad: 8
                            label: modelData.name
                            picture: "radio"
                            selected: modelData.id === sidebarModel.selectedRadio
                            marked: modelData.id === sidebarModel.liveRadioId
                            moving: sidebarModel.playing
                            tipTitle: modelData.name
                            tipText: marked ? modelData.liveTip : modelData.tip
                            tabStop: selected
                            stepAction: sidebar.stepFrom
                            tapAction: () => sidebarModel.clickRadio(modelData.id)
                            playAction: () => sidebarModel.playRadio(modelData.id)
                            menuAction: (item, at) => FxMenuHost.show(item, at, sidebarModel.radioMenu(modelData.id))
                        }
                    }
                }
            }
            // Room for the last row to scroll clear of the foot.
            Item { width: 1; height: sidebar.footHeight }
        }

        // The head: pinned at the top while there is room, else the first item of the list.
        Rectangle {
            id: head
            objectName: "sidebarHead"
            color: Fx.panel
            width: scroller.width
            height: headColumn.height
            y: scroller.headPinned ? scroller.contentY : 0
            z: 1
            Column {
                id: headColumn
                x: sidebar.inset
                width: parent.width - 2 * sidebar.inset
                Loader {
                    width: parent.width
                    active: sidebar.storeTree !== null
                    sourceComponent: SourceSwitcher {
                        appState: sidebarModel.appState
                        filter: sidebarModel.filter
                        settings: sidebarModel.settings
                        artistsPass: sidebarModel.artistsPass
                        collapsed: sidebar.collapsed
                        canManage: typeof sidebar.onManageSources === "function"
                        onManageSources: if (typeof sidebar.onManageSources === "function") sidebar.onManageSources()
                    }
                }
                // Sections and the playlists header stay visible but inert while the library
                // waits on servers being connected.
                Unavailable {
                    objectName: "sidebarWaitDimmer"
                    width: parent.width
                    height: dimmed.height
                    unavailable: waitingOn.waiting
                    Column {
                        id: dimmed
                        width: parent.width
                        Item { width: 1; height: 18 }
                        Column {
                            id: sectionRows
                            objectName: "sidebarSections"
                            width: parent.width
                            spacing: 1
                            Repeater {
                                model: sidebarModel.sections
                                delegate: SidebarRow {
                                    required property var modelData
                                    required property int index
                                    objectName: "section_" + modelData.name
                                    width: sectionRows.width
                                    height: 34
                                    collapsed: sidebar.collapsed
                                    label: modelData.label
                                    glyph: modelData.glyph
                                    selected: modelData.name === sidebar.section
                                    accentGlyph: true
                                    glyphSize: 18
                                    labelSize: 13.5
                                    labelWeight: 500
                                    tipTitle: modelData.label
                                    rowIndex: index
                                    rowCount: sidebarModel.sections.length
                                    tabStop: selected || (index === 0 && !sidebar.hasSelectedRow)
                                    stepAction: sidebar.stepFrom
                                    tapAction: () => { if (typeof sidebar.onSelect === "function") sidebar.onSelect(modelData.name) }
                                    menuAction: (item, at) => FxMenuHost.show(item, at, sidebarModel.navMenu(modelData.name))
                                    dropAction: (from, to) => sidebarModel.moveSection(from, to)
                                }
                            }
                        }
                        Item { width: 1; height: 17 }
                        Item {
                            objectName: "playlistsHeader"
                            width: parent.width
                            height: 30
                            FxText {
                                visible: !sidebar.collapsed
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Playlists"
                                style: Fx.derive(Fx.label, 12, Fx.dim, 600)
                            }
                            Row {
                                spacing: 6
                                anchors.verticalCenter: parent.verticalCenter
                                x: sidebar.collapsed ? (parent.width - width) / 2 : parent.width - width - 6
                                FxIconButton {
                                    objectName: "sortPlaylists"
                                    visible: sidebarModel.ownOrder && !sidebar.collapsed
                                    boxSize: 26
                                    iconSize: 14
                                    outlined: true
                                    icon: "sort"
                                    action: () => sidebarModel.sortAToZ()
                                    FxTip {
                                        side: "bottom"
                                        message: "Sort A to Z"
                                        detail: "Drag a playlist to make your own order again."
                                    }
                                }
                                FxIconButton {
                                    id: newPlaylist
                                    objectName: "newPlaylist"
                                    boxSize: 26
                                    iconSize: 14
                                    outlined: true
                                    icon: "plus"
                                    FxTip {
                                        side: sidebar.collapsed ? "right" : "bottom"
                                        message: "New playlist"
                                        lines: [{ label: "New playlist", keys: "Ctrl+N" }]
                                    }
                                    action: () => FxMenuHost.showBelow(newPlaylist, [
                                        { label: "Playlist", icon: "list", shortcut: "Ctrl N",
                                          onTap: () => { if (typeof sidebar.onNewPlaylist === "function") sidebar.onNewPlaylist() } },
                                        { label: "Smart playlist", icon: "sparkle",
                                          onTap: () => { if (typeof sidebar.onNewSmartPlaylist === "function") sidebar.onNewSmartPlaylist() } }
                                    ], { alignRight: !sidebar.collapsed, minWidth: 200 })
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    SidebarFoot {
        id: foot
        objectName: "sidebarFoot"
        parent: sidebar.liveLayer ? sidebar.liveLayer : sidebar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: sidebarModel.targetWidth
        height: sidebar.footHeight
        model: sidebarModel
        inset: sidebar.inset
        opening: sidebar.opening
        openHeight: sidebar.footSizes.open
        frame: sidebar.liveLayer ? sidebar.liveLayer.parent : null
        // The last row's bottom (above the room left for the foot) against the open analyzer's top.
        rowsBehind: column.height - sidebar.footHeight - scroller.contentY > scroller.height - sidebar.footSizes.open
    }
}
