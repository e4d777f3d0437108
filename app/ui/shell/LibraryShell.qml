import QtQuick
import QtQuick.Controls
import Kestrand

// The content of the main window once the library is ready: the header across the top, the
// sidebar, the library pages in the shell's own navigator and the pinned side panel in a row of
// cards, the player bar along the bottom, and the toasts 58 px from the top. The arrangement
// follows the window's width. A piece this build does not have yet leaves its slot showing that.
Item {
    id: shell
    objectName: "libraryShell"

    // The store tree, the screens of the build and the window state, as the app view gives them.
    property var storeTree: typeof stores !== "undefined" ? stores : null
    property var screenSet: typeof screens !== "undefined" ? screens : null
    readonly property alias model: model
    readonly property var navigator: model.navigator

    function screen(type) { return shell.screenSet ? shell.screenSet.of(type) : null }

    LibraryShellModel {
        id: model
        stores: shell.storeTree
        width: shell.width
    }

    Rectangle {
        anchors.fill: parent
        color: Fx.base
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
    }

    Loader {
        id: playerBar
        objectName: "playerBarSlot"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: item ? item.implicitHeight : 0
        sourceComponent: shell.screen("NowPlayingBar")
    }

    Item {
        id: pageArea
        objectName: "pageArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: playerBar.top

        ShellCard {
            id: sidebarCard
            objectName: "sidebarCard"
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
            x: sidebarCard.x + sidebarCard.width + 8
            y: 8
            width: parent.width - x - (model.panelPinned ? 4 + panelCard.width + 8 : 8)
            height: parent.height - 16

            StackView {
                id: stack
                objectName: "pageStack"
                anchors.fill: parent
                visible: !shell.navigator.visualizerShown
                Component.onCompleted: stack.push(pageMaker, { spec: shell.navigator.top }, StackView.Immediate)
            }

            Loader {
                objectName: "noSourceSlot"
                anchors.fill: parent
                sourceComponent: shell.screen("NoSourcePanel")
            }
        }

        ShellCard {
            id: panelCard
            objectName: "pinnedPanelCard"
            visible: model.panelPinned
            x: parent.width - width - 8
            y: 8
            width: 400
            height: parent.height - 16
            Loader {
                anchors.fill: parent
                active: model.panelPinned
                sourceComponent: shell.screen("ShellSidePanel")
            }
        }
    }

    Component {
        id: pageMaker
        ShellPage {
            screens: shell.screenSet
            navigator: shell.navigator
            shellModel: model
        }
    }

    Connections {
        target: shell.navigator
        function onPushRequested(page) { stack.push(pageMaker, { spec: page }) }
        function onPopRequested() { if (stack.depth > 1) stack.pop() }
        function onRootRequested(page) { stack.replace(null, pageMaker, { spec: page }, StackView.Immediate) }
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
    Component.onDestruction: model.ended()
}
