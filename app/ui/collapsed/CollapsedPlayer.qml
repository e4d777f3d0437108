import QtQuick
import QtQuick.Controls
import Kestrand

// The whole window in compact mode: the pane area (now playing in a left column from 660 px on,
// beside the pane column with its back row over the pane navigator), the now-playing strip while
// another pane is open in the narrow layout, and the bar of controls. Dragging what is not a
// control moves the window; the caption buttons show while the pointer is over the collapsed.
// Worked out by its CollapsedPlayerModel; the shell gives the actions and the lyrics service.
Item {
    id: collapsed
    objectName: "collapsedPlayer"

    property var onExpand: null      // ()
    property var onSettings: null    // (optional row id)
    // (scope) → opens the search palette on that scope; without it there is no search button.
    property var onSearch: null
    property var lyrics: null        // () → the shell's lyrics service
    property bool startOnLyrics: false
    property var toasts: null
    property var storeTree: typeof stores !== "undefined" ? stores : null
    property var screenSet: typeof screens !== "undefined" ? screens : null
    readonly property alias model: model
    readonly property var playerService: storeTree ? storeTree.reach("PlayerService") : null
    readonly property bool wideLayout: paneArea.layout.wide
    property bool hovering: false

    function screen(type) { return collapsed.screenSet ? collapsed.screenSet.of(type) : null }
    function lyricsService() { return typeof collapsed.lyrics === "function" ? collapsed.lyrics() : null }
    function back() { return model.back() }
    function showPane(pane) { model.showPane(pane) }
    function openMenu(button) {
        if (!button || button.width <= 0) return
        FxMenuHost.show(button, button.mapToItem(null, 0, -4), model.menu(),
                        { above: true, minWidth: 220, listenable: model, rebuild: () => model.menu() })
    }
    // The now-playing view as this player places it: its links open compact pages.
    function placeNowPlaying(view, standalone) {
        const given = {
            standalone: standalone,
            onArtist: (artist) => model.navigator.openArtist(artist),
            onAlbum: (album, select) => model.navigator.goToAlbum(album, select || ""),
            library: model.pages ? model.pages.view : null
        }
        for (const name in given) if (view.hasOwnProperty(name)) view[name] = given[name]
    }

    CollapsedPlayerModel {
        id: model
        stores: collapsed.storeTree
        toasts: collapsed.toasts
        settingsAvailable: typeof collapsed.onSettings === "function"
        onExpandRequested: if (typeof collapsed.onExpand === "function") collapsed.onExpand()
        onSettingsRequested: if (typeof collapsed.onSettings === "function") collapsed.onSettings()
        onSearchRequested: (scope) => { if (typeof collapsed.onSearch === "function") collapsed.onSearch(scope) }
    }
    Component.onCompleted: Qt.callLater(() => model.start(collapsed.startOnLyrics))

    Rectangle {
        anchors.fill: parent
        color: Fx.base
    }
    WindowDragArea {
        anchors.fill: parent
    }
    HoverHandler {
        onHoveredChanged: collapsed.hovering = hovered
    }

    Item {
        id: paneArea
        objectName: "paneArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: strip.top
        readonly property var layout: model.layoutPanes(width, height)

        Loader {
            id: left
            objectName: "wideNowPlaying"
            width: paneArea.layout.leftWidth
            height: parent.height
            visible: paneArea.layout.wide
            active: paneArea.layout.wide
            sourceComponent: collapsed.screen("NowPlayingView")
            onLoaded: collapsed.placeNowPlaying(item, false)
        }
        Rectangle {
            objectName: "wideDivider"
            visible: paneArea.layout.wide
            x: paneArea.layout.leftWidth
            width: 1
            height: parent.height
            color: Fx.divider
        }
        Item {
            id: paneColumn
            objectName: "paneColumn"
            x: paneArea.layout.wide ? paneArea.layout.leftWidth + 1 : 0
            width: paneArea.layout.paneWidth
            height: parent.height

            Item {
                id: backRow
                objectName: "backRow"
                visible: !model.onNowPlaying
                width: parent.width
                height: visible ? 44 : 0
                FxIconButton {
                    objectName: "backButton"
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "chevronLeft"
                    tooltip: "Back"
                    boxSize: 30
                    iconSize: 16
                    color: Fx.text
                    action: () => model.back()
                }
                FxText {
                    objectName: "backTitle"
                    x: 8 + 30 + 6
                    // Clear of the caption buttons in the top right corner.
                    width: parent.width - x - captions.width - 12
                    anchors.verticalCenter: parent.verticalCenter
                    style: Fx.derive(Fx.row, 12.5, Fx.sub, 500)
                    text: model.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Fx.divider
                }
            }
            StackView {
                id: panes
                objectName: "paneStack"
                anchors.top: backRow.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
            }
        }
    }

    Component {
        id: paneMaker
        CompactPane {
            screens: collapsed.screenSet
            navigator: model.navigator
            pages: model.pages
            player: collapsed
        }
    }
    Connections {
        target: model.navigator
        function onPushRequested(page) { panes.push(paneMaker, { description: page }) }
        function onPopRequested() { if (panes.depth > 1) panes.pop() }
        // Root panes come in at once and leave at once.
        function onRootRequested(page) { panes.replace(null, paneMaker, { description: page }, StackView.Immediate) }
    }

    Loader {
        id: strip
        objectName: "stripSlot"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.bottom: bar.top
        readonly property bool wanted: !model.onNowPlaying && !model.wide
        active: wanted
        height: wanted && item && item.implicitHeight > 0 ? item.implicitHeight + 4 : 0
        sourceComponent: collapsed.screen("NowPlayingStrip")
        onLoaded: {
            if (item.hasOwnProperty("onTap")) item.onTap = () => model.showNowPlaying()
            if (item.hasOwnProperty("library")) item.library = Qt.binding(() => model.pages ? model.pages.view : null)
        }
    }

    Item {
        id: bar
        objectName: "collapsedBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 52
        Rectangle {
            width: parent.width
            height: 1
            color: Fx.divider
        }
        Row {
            id: controls
            anchors.verticalCenter: parent.verticalCenter
            // The controls are spread with equal room around each.
            readonly property int count: 4 + (volume.item ? 1 : 0) + (equalizer.item ? 1 : 0)
            readonly property real used: 4 * 36 + (volume.item ? volume.width : 0) + (equalizer.item ? equalizer.width : 0)
            spacing: Math.max(0, (bar.width - used) / count)
            x: spacing / 2
            FxIconButton {
                id: menuButton
                objectName: "menuButton"
                boxSize: 36
                iconSize: 18
                icon: "menu"
                tooltip: "Menu"
                color: Fx.sub
                action: () => collapsed.openMenu(menuButton)
            }
            FxIconButton {
                objectName: "searchButton"
                boxSize: 36
                iconSize: 18
                icon: "search"
                tooltip: "Search"
                color: Fx.sub
                visible: typeof collapsed.onSearch === "function"
                action: () => model.openSearch(false)
            }
            Loader {
                id: equalizer
                anchors.verticalCenter: parent.verticalCenter
                active: collapsed.storeTree !== null && collapsed.storeTree.reach("EqController") !== null
                sourceComponent: collapsed.screen("EqSplitPill")
            }
            FxIconButton {
                objectName: "lyricsButton"
                boxSize: 36
                iconSize: 18
                icon: "microphone"
                tooltip: model.commandTip("Lyrics", "view.lyrics")
                color: model.lyricsShown ? Fx.accent : Fx.sub
                active: model.lyricsShown
                action: () => model.toggleLyrics(false)
            }
            Loader {
                id: volume
                objectName: "volumeSlot"
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: collapsed.screen("VolumePopButton")
                onLoaded: {
                    if (item.hasOwnProperty("service")) item.service = Qt.binding(() => collapsed.playerService)
                    if (item.hasOwnProperty("size")) item.size = 36
                }
            }
            FxIconButton {
                objectName: "expandButton"
                boxSize: 36
                iconSize: 18
                icon: "expand"
                tooltip: "Back to the full library"
                color: Fx.sub
                action: () => { if (typeof collapsed.onExpand === "function") collapsed.onExpand() }
            }
        }
    }

    WindowCaptionButtons {
        id: captions
        objectName: "collapsedCaptions"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        opacity: collapsed.hovering ? 1 : 0
        enabled: collapsed.hovering
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
}
