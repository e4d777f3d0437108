import QtQuick
import QtQuick.Controls
import Kestrand

// The content of the main window once the library is ready: the header across the top, the
// sidebar, the library pages in the shell's own navigator and the pinned side panel in a row of
// cards, the player bar along the bottom, and the toasts 58 px from the top. The arrangement
// follows the window's width. The side panel floats over the right edge when it is not pinned,
// the visualizer lies over the pages, and the compact player takes the window while the full
// arrangement keeps its state hidden behind it. Keys that no control took run the shell's
// commands. A screen this build does not have yet leaves its slot saying so.
ShellKeyHandler {
    id: shell
    objectName: "libraryShell"
    focus: true
    controls: controls

    // The store tree, the screens of the build, the window state and the program's lyrics, as the
    // app view gives them.
    property var storeTree: typeof stores !== "undefined" ? stores : null
    property var screenSet: typeof screens !== "undefined" ? screens : null
    property var windowStateModel: typeof windowState !== "undefined" ? windowState : null
    property var lyricsModel: typeof appLyrics !== "undefined" ? appLyrics : null
    // The feature feed the visualizer's scenes read, kept for the program's life.
    property var feed: typeof visualizerFeed !== "undefined" ? visualizerFeed : null
    readonly property var appState: storeTree ? storeTree.reach("AppState") : null
    readonly property var libraryFilter: storeTree ? storeTree.reach("LibraryFilter") : null
    readonly property alias model: model
    readonly property var navigator: model.navigator
    readonly property var panel: controls.panel
    readonly property bool compact: controls.compactShown
    // The window's size at the last layout in the full window; the full arrangement keeps it
    // while the compact player shows.
    property size fullSize: Qt.size(640, 560)
    onWidthChanged: if (!shell.compact) shell.fullSize = Qt.size(width, height)
    onHeightChanged: if (!shell.compact) shell.fullSize = Qt.size(width, height)

    function screen(type) { return shell.screenSet ? shell.screenSet.of(type) : null }
    // The header's search button and "library.search": the compact player's own search while it
    // shows, else the palette on the scope of what is shown, in the page's here scope over a
    // playlist page. Gives the palette's dialog route, or null.
    function openSearch() {
        if (shell.compact) {
            const player = compactPlayer.item
            if (player && typeof player.showPane === "function") player.showPane("search")
            return null
        }
        const found = shell.navigator.searchScopeMap()
        return SearchPaletteHost.show(shell, { pages: model.pages, navigator: shell.navigator,
                                        scope: found.here ? "here" : found.scope, here: found.here })
    }
    // The lyrics card's way to a settings row; none while there are no settings pages.
    readonly property var openSettingsAt: controls.settingsAvailable ? (row) => controls.openSettings("", row) : null

    LibraryShellModel {
        id: model
        stores: shell.storeTree
        anchor: shell
        width: full.width
        onLayoutChanged: controls.setLayout(model.panelPinned, model.panelFits)
    }

    ShellControls {
        id: controls
        stores: shell.storeTree
        windowState: shell.windowStateModel
        library: model.library
        lyrics: shell.lyricsModel
        onFrameRequested: if (shell.Window.window) shell.Window.window.update()
        onCompactPaneRequested: (pane) => {
            const player = compactPlayer.item
            if (!player) return
            if (pane === "back" && typeof player.back === "function") player.back()
            else if (typeof player.showPane === "function") player.showPane(pane)
        }
        onCompactShownChanged: Qt.callLater(() => shell.forceActiveFocus())
        onNewPlaylistRequested: model.newPlaylist()
        onSearchRequested: shell.openSearch()
        onSettingsRequested: (page, row) => SettingsDialogHost.showSettingsDialog(shell, page, row)
        Component.onCompleted: controls.setLayout(model.panelPinned, model.panelFits)
    }
    Connections {
        target: shell.Window.window
        function onFrameSwapped() { controls.frameDrawn() }
    }
    // Dialogs that open over the shell reach its lyrics service through the scope.
    LyricsScope {
        service: () => controls.lyricsService()
    }
    // The navigator's flag is the visualizer's: back and the sections hide it there.
    Connections {
        target: shell.panel
        function onVisualizerChanged() { shell.navigator.visualizerShown = shell.panel.visualizerShown }
    }
    Connections {
        target: shell.navigator
        function onChanged() { if (!shell.navigator.visualizerShown) shell.panel.closeVisualizer() }
    }

    // The base behind the cards is the window's own clear colour: a rectangle over the whole window
    // would cost a full fill in every frame.
    Binding {
        target: shell.Window.window
        property: "color"
        value: Fx.base
        when: shell.Window.window !== null
    }

    // The full arrangement: laid out at the full window's size, hidden and inert while compact.
    Item {
        id: full
        objectName: "fullShell"
        x: 0
        y: 0
        width: shell.compact ? shell.fullSize.width : shell.width
        height: shell.compact ? shell.fullSize.height : shell.height
        visible: !shell.compact
        enabled: !shell.compact

        // The Tab order of the regions: the sidebar, the page, the side panel, the player bar and
        // the top bar.
        Item {
            id: pageArea
            objectName: "pageArea"
            // Drawn over the player bar and the header, which follow it in the Tab order.
            z: 1
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.bottom: playerBar.top

            ShellCard {
                id: sidebarCard
                objectName: "sidebarCard"
                surround: Fx.base
                x: 8
                y: 8
                width: model.sidebarWidth
                height: parent.height - 16
                Loader {
                    id: sidebar
                    objectName: "sidebarSlot"
                    anchors.fill: parent
                    sourceComponent: shell.screen("Sidebar")
                    onLoaded: {
                        const given = {
                            section: () => shell.navigator.section,
                            playlistId: () => shell.navigator.playlistId,
                            narrow: () => model.sidebarNarrow
                        }
                        for (const name in given) {
                            if (item.hasOwnProperty(name)) item[name] = Qt.binding(given[name])
                        }
                        if (item.hasOwnProperty("onSelect")) item.onSelect = (section) => shell.navigator.select(section)
                        if (item.hasOwnProperty("onOpenPlaylist")) item.onOpenPlaylist = (playlist) => shell.navigator.openPlaylist(playlist)
                        if (item.hasOwnProperty("onNewPlaylist")) item.onNewPlaylist = () => model.newPlaylist()
                        if (item.hasOwnProperty("onNewSmartPlaylist")) item.onNewSmartPlaylist = () => model.newSmartPlaylist()
                        if (item.hasOwnProperty("libraryView")) item.libraryView = Qt.binding(() => model.library)
                        if (item.hasOwnProperty("liveLayer")) item.liveLayer = sidebarCard.live
                        if (item.hasOwnProperty("onSettings") && controls.settingsAvailable)
                            item.onSettings = (row) => controls.openSettings("", row)
                        if (item.hasOwnProperty("onManageSources") && controls.sourcesPageAvailable)
                            item.onManageSources = () => controls.openSettings("sources", "")
                    }
                }
                FxEmpty {
                    objectName: "sidebarNotHereYet"
                    anchors.fill: parent
                    visible: sidebar.status !== Loader.Ready && !model.sidebarCollapsed
                    hint: "The sections will show here in a later version."
                }
            }

            ShellCard {
                id: pagesCard
                objectName: "pagesCard"
                surround: Fx.base
                x: sidebarCard.x + sidebarCard.width + 8
                y: 8
                width: parent.width - x - (model.panelPinned ? 4 + panelCard.width + 8 : 8)
                height: parent.height - 16

                StackView {
                    id: stack
                    objectName: "pageStack"
                    anchors.fill: parent
                    visible: !shell.navigator.visualizerShown
                    Component.onCompleted: stack.push(pageMaker, { description: shell.navigator.top }, StackView.Immediate)
                }

                Loader {
                    id: visualizer
                    objectName: "visualizerSlot"
                    anchors.fill: parent
                    active: shell.navigator.visualizerShown
                    sourceComponent: shell.screen("VisualizerPanel")
                    onLoaded: {
                        if (item.hasOwnProperty("ownScene")) item.ownScene = Qt.binding(() => shell.panel.ownScene)
                        if (item.hasOwnProperty("feed")) item.feed = shell.feed
                        if (item.hasOwnProperty("presets")) item.presets = model.milkdropPresets
                    }
                }

                // The waiting panel, over the pages while every selected library waits on a server.
                Loader {
                    objectName: "noSourceSlot"
                    anchors.fill: parent
                    sourceComponent: shell.screen("NoSourcePanel")
                    onLoaded: {
                        if (item.hasOwnProperty("appState")) item.appState = Qt.binding(() => shell.appState)
                        if (item.hasOwnProperty("filter")) item.filter = Qt.binding(() => shell.libraryFilter)
                    }
                }
            }

            SidePanelCard {
                id: panelCard
                objectName: "pinnedPanelCard"
                visible: model.panelPinned
                x: parent.width - width - 8
                y: 8
                width: 400
                height: parent.height - 16
                panel: shell.panel
                screens: shell.screenSet
                pinned: true
                canPin: true
                navigator: shell.navigator
                library: model.library
                appState: shell.appState
                filter: shell.libraryFilter
                lyrics: model.panelPinned && shell.panel.slotName === "lyrics" ? controls.lyricsService() : null
                openSettings: shell.openSettingsAt
                toasts: model.toasts
            }

            FloatingSidePanel {
                objectName: "floatingSidePanel"
                anchors.fill: parent
                floating: !model.panelPinned
                appState: shell.appState
                filter: shell.libraryFilter
                panel: shell.panel
                screens: shell.screenSet
                navigator: shell.navigator
                library: model.library
                lyrics: floating && shell.panel.slotName === "lyrics" && shell.panel.slide > 0 ? controls.lyricsService() : null
                openSettings: shell.openSettingsAt
                toasts: model.toasts
            }
        }
        Loader {
            id: playerBar
            objectName: "playerBarSlot"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: item ? item.implicitHeight : 0
            sourceComponent: shell.screen("NowPlayingBar")
            onLoaded: {
                const given = {
                    visualizerOpen: () => shell.navigator.visualizerShown,
                    lyricsOpen: () => shell.panel.lyricsShown,
                    view: () => model.library,
                    surround: () => Fx.base
                }
                for (const name in given) {
                    if (item.hasOwnProperty(name)) item[name] = Qt.binding(given[name])
                }
                const actions = {
                    onQueue: () => shell.panel.toggleQueue(),
                    onVisualizer: () => shell.panel.toggleVisualizer(),
                    onLyrics: () => shell.panel.toggleLyrics(false),
                    navigator: () => shell.navigator
                }
                for (const name in actions) {
                    if (item.hasOwnProperty(name)) item[name] = actions[name]
                }
            }
        }

        AppHeader {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            canGoBack: shell.navigator.canGoBack
            onBack: () => shell.navigator.back()
            canGoForward: shell.navigator.canGoForward
            onForward: () => shell.navigator.forward()
            leadWidth: model.leadWidth
            showMark: true
            onSearch: () => shell.openSearch()
            searchLines: controls.searchTipLines
            collapseKey: controls.collapseKey
            onCollapse: () => controls.collapse(true)
            onSettings: controls.settingsAvailable ? () => controls.openSettings("", "") : null
        }
    }

    // The compact player, over the window while the compact window shows.
    Loader {
        id: compactPlayer
        objectName: "compactPlayerSlot"
        anchors.fill: parent
        active: shell.compact
        sourceComponent: shell.screen("CollapsedPlayer")
        onLoaded: {
            if (item.hasOwnProperty("onExpand")) item.onExpand = () => controls.collapse(false)
            if (item.hasOwnProperty("onSettings") && controls.settingsAvailable)
                item.onSettings = (row) => controls.openSettings("", row || "")
            if (item.hasOwnProperty("lyrics")) item.lyrics = () => controls.lyricsService()
            if (item.hasOwnProperty("toasts")) item.toasts = model.toasts
            if (item.hasOwnProperty("startOnLyrics")) item.startOnLyrics = controls.handOver.lyricsWhenCollapsed
            // The compact player's search opens centred; what is opened from it shows as the
            // compact page, while the compact player is still there.
            if (item.hasOwnProperty("onSearch")) item.onSearch = (scope) => {
                const player = compactPlayer.item
                if (!player || !player.model) return
                SearchPaletteHost.show(shell, {
                    pages: player.model.pages, scope: scope, centered: true,
                    onOpen: (artist, album, playlist) => {
                        const shown = compactPlayer.item
                        if (shown && shown.model) shown.model.openFromSearch(artist || {}, album || {}, playlist || {})
                    }
                })
            }
            // The shell's lyrics service follows the library while the compact lyrics pane shows.
            if (item.model) controls.compactLyricsShown = Qt.binding(() => compactPlayer.item && compactPlayer.item.model
                                                                           ? compactPlayer.item.model.lyricsShown : false)
        }
    }
    Item {
        objectName: "compactNotHereYet"
        anchors.fill: parent
        visible: shell.compact && compactPlayer.status !== Loader.Ready
        WindowDragArea { anchors.fill: parent }
        FxEmpty {
            anchors.fill: parent
            title: "Not here yet"
            hint: "The compact player will show here in a later version."
        }
        FxIconButton {
            objectName: "expandButton"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            icon: "expand"
            tooltip: "Expand the window"
            action: () => controls.collapse(false)
        }
    }

    Component {
        id: pageMaker
        ShellPage {
            screens: shell.screenSet
            navigator: shell.navigator
            shellModel: model
            liveLayer: pagesCard.live
        }
    }

    Connections {
        target: shell.navigator
        function onPushRequested(page) { stack.push(pageMaker, { description: page }) }
        function onPopRequested() { if (stack.depth > 1) stack.pop() }
        function onReplaceTopRequested(page) { stack.replace(pageMaker, { description: page }, StackView.Immediate) }
        function onRootRequested(page) { stack.replace(null, pageMaker, { description: page }, StackView.Immediate) }
    }

    ShellToastArea {
        objectName: "shellToasts"
        anchors.fill: parent
        host: model.toasts
        topInset: 58
    }

    // The start-up work waits for the shell's first frame.
    property bool started: false
    Connections {
        target: shell.Window.window
        enabled: !shell.started
        function onFrameSwapped() {
            shell.started = true
            model.shown()
        }
    }
    Component.onCompleted: {
        controls.registerEqualizer(shell)
        shell.forceActiveFocus()
    }
    Component.onDestruction: {
        controls.ended()
        model.ended()
    }
}
