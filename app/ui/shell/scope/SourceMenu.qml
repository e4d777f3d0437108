import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kestrand

// The panel that drops down from the source switcher: every source as a group with its libraries,
// the issue of an offline server with its retry, and the footer. Every line is a focus stop; more
// than six libraries add a filter field and groups that fold. Made by SourceSwitcher.open(); it
// calls `whenEnded(byEscape)` once when it has closed; its owner then lets it go.
FocusScope {
    id: popover
    objectName: "sourceMenu"

    property Item anchorItem: null
    property var appState: null
    property var filter: null
    property var settings: null
    property var artistsPass: null
    property bool keyboard: false
    property var whenEnded: null
    // Someone opens the sources page of the settings on `manageRequested`; until then "Manage
    // sources…" and the sign-in of a signed-out server are off, their tips saying why.
    property bool canManage: false
    signal manageRequested()

    property bool keyboardMode: keyboard
    property bool closing: false
    property bool closedByKeyboard: false
    property bool ended: false
    property string focusedKey: ""
    property var stopItems: ({})
    property rect anchorRect: Qt.rect(0, 0, 0, 0)
    property real fade: 0
    readonly property var closer: function() { popover.close(true) }
    readonly property alias scope: scope
    readonly property alias filterField: filterInput

    // Its owner puts it in the window's overlay, which it fills.
    anchors.fill: parent
    z: 9000
    focus: true

    SourceScope {
        id: scope
        appState: popover.appState
        filter: popover.filter
        settings: popover.settings
        artistsPass: popover.artistsPass
        query: filterInput.text
        // The combined library going away closes the menu at once.
        property bool wasReady: false
        onChanged: {
            if (ready) wasReady = true
            else if (wasReady) popover.close(true)
            if (ready) Qt.callLater(popover.keepFocus)
        }
    }

    // --- Focus stops.
    function registerStop(key, item) {
        stopItems[key] = item
        // A rebuild makes the lines anew: the one of the stop that had the focus takes it again.
        if (key === focusedKey && !closing) item.forceActiveFocus(Qt.TabFocusReason)
    }
    function forgetStop(key, item) { if (stopItems[key] === item) delete stopItems[key] }
    function stopItem(key) { return key === "filter" ? filterInput : (stopItems[key] || null) }
    function focusStop(key, down) {
        const item = stopItem(key)
        if (!item) return
        item.forceActiveFocus(Qt.TabFocusReason)
        reveal(item, down)
    }
    function move(fromKey, step) {
        const next = scope.stepFrom(fromKey, step)
        if (next !== fromKey) focusStop(next, step > 0)
    }
    // In case the focused line went without a new one of its stop (it was filtered away).
    function keepFocus() {
        if (closing || focusedKey === "") return
        const item = stopItem(focusedKey)
        if (item && !item.activeFocus) item.forceActiveFocus(Qt.TabFocusReason)
    }
    function reveal(item, down) {
        if (!item || !list.contentItem || item === filterInput) return
        const at = item.mapToItem(list.contentItem, 0, 0)
        let target = list.contentY
        if (at.y < list.contentY || !down) target = Math.min(target, at.y)
        if (at.y + item.height > list.contentY + list.height || down)
            target = Math.max(target, at.y + item.height - list.height)
        target = Math.max(0, Math.min(target, list.contentHeight - list.height))
        if (target !== list.contentY) {
            scrollTo.to = target
            scrollTo.restart()
        }
    }

    // --- Opening and closing.
    Component.onCompleted: {
        FxMenuHost.closeCurrent()
        FxMenuHost.registerPopover(closer)
        fadeIn.start()
        // The owner places the menu once it is made.
        Qt.callLater(followAnchor)
        Qt.callLater(takeFocus)
    }
    function takeFocus() {
        const first = scope.firstStop()
        if (keyboard && first !== "") focusStop(first, true)
        else popover.forceActiveFocus()
    }
    function close(immediate) {
        if (closing) return
        closing = true
        FxMenuHost.closed(closer)
        fadeIn.stop()
        if (immediate) finish()
        else fadeOut.start()
    }
    function finish() {
        if (ended) return
        ended = true
        visible = false
        if (typeof whenEnded === "function") whenEnded(closedByKeyboard)
    }
    function manage() {
        close(false)
        manageRequested()
    }
    function followAnchor() {
        if (closing) return
        if (!anchorItem || !anchorItem.visible || anchorItem.width <= 0 || !parent || !scope.ready) {
            close(true)
            return
        }
        const r = anchorItem.mapToItem(parent, 0, 0, anchorItem.width, anchorItem.height)
        if (r.x !== anchorRect.x || r.y !== anchorRect.y || r.width !== anchorRect.width || r.height !== anchorRect.height)
            anchorRect = r
    }
    Connections {
        target: popover.Window.window
        function onFrameSwapped() { popover.followAnchor() }
    }
    Connections {
        target: popover.anchorItem
        function onVisibleChanged() { popover.followAnchor() }
    }

    NumberAnimation { id: fadeIn; target: popover; property: "fade"; from: 0; to: 1; duration: 90; easing.type: Easing.OutCubic }
    NumberAnimation {
        id: fadeOut; target: popover; property: "fade"; to: 0; duration: 70; easing.type: Easing.InCubic
        onFinished: popover.finish()
    }
    NumberAnimation { id: scrollTo; target: list; property: "contentY"; duration: 90; easing.type: Easing.OutCubic }

    FxPressOutside {
        target: panel
        enabled: !popover.closing
        onPressedOutside: popover.close(false)
    }

    // --- Keys that no stop took: Escape closes, the arrows enter the list, letters filter.
    Keys.onPressed: event => {
        if (FxMenuHost.menuOpen) { event.accepted = true; return }
        if (event.key === Qt.Key_Escape) {
            if (!closing) {
                closedByKeyboard = true
                close(false)
            }
            event.accepted = true
            return
        }
        if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            const key = event.key === Qt.Key_Down ? scope.firstStop() : scope.lastStop()
            keyboardMode = true
            if (key !== "") focusStop(key, event.key === Qt.Key_Down)
            event.accepted = key !== ""
            return
        }
        const text = event.text
        const held = (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier | Qt.AltModifier)) !== 0
        if (scope.isLong && !filterInput.activeFocus && text.length > 0 && !held
                && text.charCodeAt(0) >= 32 && text.charCodeAt(0) !== 127) {
            filterInput.text = filterInput.text + text
            filterInput.cursorPosition = filterInput.text.length
            filterInput.forceActiveFocus()
            event.accepted = true
            return
        }
        event.accepted = false
    }

    // --- The panel.
    readonly property rect place: scope.menuPlace(anchorRect, Qt.size(width, height))

    Rectangle {
        id: panel
        objectName: "sourceMenuPanel"
        x: popover.place.x
        y: popover.place.y
        width: popover.place.width
        height: Math.min(popover.place.height, content.implicitHeight + 12)
        radius: 12
        color: Fx.raised
        border.width: 1
        border.color: Fx.line
        opacity: popover.fade
        visible: popover.anchorRect.width > 0
        clip: true

        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true; onWheel: wheel => wheel.accepted = false }

        Column {
            id: content
            x: 6
            y: 6
            width: parent.width - 12

            // The filter field of a long list.
            Item {
                visible: scope.isLong
                width: parent.width
                height: visible ? 40 : 0
                Rectangle {
                    x: 2
                    y: 2
                    width: parent.width - 4
                    height: 32
                    radius: 8
                    color: Fx.panel
                    border.width: filterInput.activeFocus ? 2 : 1
                    border.color: filterInput.activeFocus && popover.keyboardMode ? Fx.accent : Fx.line
                    FxIcon {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "search"
                        size: 14
                        color: Fx.dim
                    }
                    TextInput {
                        id: filterInput
                        objectName: "sourceFilter"
                        x: 32
                        width: parent.width - 42
                        anchors.verticalCenter: parent.verticalCenter
                        font: SourceTokens.row(Fx.text).font
                        color: Fx.text
                        selectionColor: Fx.accent
                        clip: true
                        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        Accessible.role: Accessible.EditableText
                        Accessible.name: "Filter sources"
                        onActiveFocusChanged: if (activeFocus) popover.focusedKey = "filter"
                        Text {
                            visible: filterInput.text === ""
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Filter sources"
                            font: filterInput.font
                            color: Fx.dim
                        }
                        Keys.onPressed: event => {
                            if (FxMenuHost.menuOpen) { event.accepted = true; return }
                            if (event.key === Qt.Key_Down || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                popover.keyboardMode = true
                                popover.move("filter", 1)
                                event.accepted = true
                            } else if (event.key === Qt.Key_Up) {
                                event.accepted = true
                            } else {
                                event.accepted = false
                            }
                        }
                    }
                }
            }

            Flickable {
                id: list
                objectName: "sourceGroups"
                width: parent.width
                height: Math.min(groupsColumn.implicitHeight,
                                 scope.isLong ? 380 : 100000,
                                 Math.max(0, popover.place.height - 12 - (scope.isLong ? 40 : 0) - footer.implicitHeight))
                contentWidth: width
                contentHeight: groupsColumn.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { width: 4; policy: ScrollBar.AsNeeded }

                Column {
                    id: groupsColumn
                    width: list.width

                    FxText {
                        objectName: "noSourcesMatch"
                        visible: scope.noMatchText !== ""
                        width: parent.width
                        height: visible ? 40 : 0
                        leftPadding: 12
                        style: SourceTokens.row(Fx.dim)
                        text: scope.noMatchText
                        elide: Text.ElideRight
                    }

                    Repeater {
                        model: scope.groups
                        delegate: SourceGroup {
                            required property var modelData
                            required property int index
                            group: modelData
                            first: index === 0
                            menu: popover
                            width: groupsColumn.width
                        }
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: Fx.line }
            Item { width: 1; height: 4 }

            Column {
                id: footer
                width: parent.width
                SourceFooterLine {
                    menu: popover
                    stopKey: "f:all"
                    icon: "listChecks"
                    label: "Select all"
                    action: scope.allOn ? null : (() => scope.selectAll())
                }
                SourceFooterLine {
                    visible: scope.hasFolders
                    menu: popover
                    stopKey: "f:rescan"
                    icon: "refresh"
                    label: "Rescan folders"
                    action: scope.folderScan ? null : (() => { popover.close(false); scope.rescan() })
                }
                SourceFooterLine {
                    menu: popover
                    stopKey: "f:manage"
                    icon: "slidersHorizontal"
                    label: "Manage sources\u2026"
                    action: popover.canManage ? (() => popover.manage()) : null
                    tip: scope.manageMissing
                }
            }
        }
    }
}
