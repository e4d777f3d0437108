import QtQuick
import QtQuick.Controls
import Kestrand

// An open menu in the window's overlay, made by FxMenuHost: the main box at its place (moved in,
// flipped above, held still while a flyout is open) and at most one flyout beside the line that
// opened it. It fades in over 90 ms and out over 70 ms, menu and flyout together, and emits
// `finished` once closed.
Item {
    id: overlay

    property Item context: null
    property point at: Qt.point(0, 0)
    property bool above: false
    property real minWidth: 236
    property var entries: []
    property var rebuild: null
    property var listenable: null

    property bool closing: false
    property bool done: false
    property int generation: 0
    property string flyoutLabel: ""
    property rect flyoutRect: Qt.rect(0, 0, 0, 0)
    property var pinTop: undefined
    property real fade: 0
    signal finished()

    readonly property var currentEntries: {
        generation
        const fresh = typeof rebuild === "function" ? rebuild() : null
        return fresh && fresh.length !== undefined ? fresh : entries
    }
    readonly property var flyoutEntry: {
        if (flyoutLabel === "") return null
        for (let i = 0; i < currentEntries.length; ++i) {
            const e = currentEntries[i]
            if (e && e.submenu !== undefined && e.submenu !== null && String(e.label) === flyoutLabel) return e
        }
        return null
    }
    readonly property var flyoutEntries: {
        if (!flyoutEntry) return []
        const sub = typeof flyoutEntry.submenu === "function" ? flyoutEntry.submenu() : flyoutEntry.submenu
        return sub || []
    }
    readonly property string flyoutSide: flyoutLabel === "" ? ""
                                         : FxMenuHost.flyoutSide(flyoutRect, Qt.size(width, height))

    parent: context && context.Overlay.overlay ? context.Overlay.overlay : null
    anchors.fill: parent
    z: 10000
    opacity: fade

    NumberAnimation on fade {
        id: fadeIn
        from: 0; to: 1; duration: 90
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: fadeOut
        target: overlay
        property: "fade"
        to: 0
        duration: 70
        easing.type: Easing.InCubic
        onFinished: overlay.finish()
    }

    onCurrentEntriesChanged: report()
    function report() {
        FxMenuHost.setCurrentEntries(overlay, currentEntries)
    }

    Connections {
        target: overlay.listenable
        ignoreUnknownSignals: true
        function onChanged() { if (!overlay.closing) overlay.generation++ }
    }

    function finish() {
        if (done) return
        done = true
        finished()
    }

    function close(immediate) {
        if (closing) return
        closing = true
        openTimer.stop()
        closeTimer.stop()
        FxMenuHost.closing(overlay)
        if (immediate) {
            fadeIn.stop()
            finish()
        } else {
            fadeIn.stop()
            fadeOut.start()
        }
    }

    function escapePressed() {
        if (flyoutLabel !== "") closeFlyout()
        else close(false)
    }

    function containsWindowPoint(p) {
        const local = overlay.mapFromItem(null, p.x, p.y)
        const inBox = (b) => b.visible && local.x >= b.x && local.x < b.x + b.width && local.y >= b.y
                              && local.y < b.y + b.height
        return inBox(mainBox) || inBox(flyout)
    }

    // Flyouts: 110 ms to open on hover, 260 ms to close when another line is hovered.
    property var pendingLine: null
    Timer {
        id: openTimer
        interval: 110
        onTriggered: if (overlay.pendingLine) overlay.openFlyout(overlay.pendingLine)
    }
    Timer {
        id: closeTimer
        interval: 260
        onTriggered: overlay.closeFlyout()
    }

    function lineRect(line) {
        return line.mapToItem(overlay, 0, 0, line.width, line.height)
    }

    function openFlyout(line) {
        openTimer.stop()
        closeTimer.stop()
        if (closing || !line || line.width <= 0) return
        if (pinTop === undefined) pinTop = mainBox.y
        flyoutRect = lineRect(line)
        flyoutLabel = line.label
    }

    // Opens the flyout of the line with that label, as a tap on it would.
    function openFlyoutLabelled(label) {
        const line = mainBox.lineLabelled(label)
        if (line) openFlyout(line)
    }

    function closeFlyout() {
        openTimer.stop()
        closeTimer.stop()
        pinTop = undefined
        flyoutLabel = ""
    }

    // After every change of the main menu, the flyout follows its line, or closes when the line
    // is gone or scrolled out of view.
    function followFlyout() {
        if (flyoutLabel === "") return
        const line = mainBox.lineLabelled(flyoutLabel)
        if (!line) { closeFlyout(); return }
        const r = lineRect(line)
        if (!FxMenuHost.lineInView(r, Qt.rect(mainBox.x, mainBox.y, mainBox.width, mainBox.height))) {
            closeFlyout()
            return
        }
        if (r.x !== flyoutRect.x || r.y !== flyoutRect.y || r.width !== flyoutRect.width
                || r.height !== flyoutRect.height)
            flyoutRect = r
    }
    Timer {
        id: followTimer
        interval: 0
        onTriggered: overlay.followFlyout()
    }

    readonly property point place: FxMenuHost.placeMenu(at, Qt.size(mainBox.wantedWidth, mainBox.wantedHeight),
                                                        Qt.size(width, height), above, pinTop)

    FxMenuBox {
        id: mainBox
        objectName: "fxMenu"
        x: overlay.place.x
        y: overlay.place.y
        entries: overlay.currentEntries
        minWidth: overlay.minWidth
        maxHeight: FxMenuHost.maxHeight(overlay.height)
        openLabel: overlay.flyoutLabel
        onEntriesChanged: followTimer.restart()
        onYChanged: followTimer.restart()
        onContentYChanged: followTimer.restart()

        onLineHovered: (entry, line) => {
            openTimer.stop()
            closeTimer.stop()
            if (line.hasSubmenu) {
                if (line.label !== overlay.flyoutLabel
                        && FxMenuHost.flyoutSide(overlay.lineRect(line), Qt.size(overlay.width, overlay.height)) !== "below") {
                    overlay.pendingLine = line
                    openTimer.start()
                }
            } else if (overlay.flyoutLabel !== "") {
                closeTimer.start()
            }
        }
        onLineLeft: (entry, line) => { if (line.hasSubmenu) openTimer.stop() }
        onLineChosen: (entry, line) => {
            if (line.hasSubmenu) {
                if (overlay.flyoutLabel === line.label && overlay.flyoutSide === "below") overlay.closeFlyout()
                else overlay.openFlyout(line)
                return
            }
            if (!entry.keepOpen) overlay.close(false)
            entry.onTap()
        }
    }

    readonly property var flyoutPlace: FxMenuHost.placeFlyout(flyoutRect, Qt.size(flyout.wantedWidth, flyout.wantedHeight),
                                                              Qt.size(width, height))
    FxMenuBox {
        id: flyout
        objectName: "fxFlyout"
        visible: overlay.flyoutLabel !== "" && overlay.flyoutEntry !== null
        entries: visible ? overlay.flyoutEntries : []
        minWidth: 188
        maxWidth: overlay.flyoutPlace.maxWidth
        maxHeight: overlay.flyoutPlace.maxHeight
        x: overlay.flyoutPlace.x
        y: overlay.flyoutPlace.y
        HoverHandler {
            onHoveredChanged: if (hovered) closeTimer.stop()
        }
        onLineChosen: (entry, line) => {
            if (line.hasSubmenu) return
            if (!entry.keepOpen) overlay.close(false)
            entry.onTap()
        }
    }

    onFlyoutEntryChanged: if (flyoutLabel !== "" && flyoutEntry === null) closeFlyout()
}
