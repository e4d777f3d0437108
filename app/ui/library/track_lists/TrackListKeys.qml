import QtQuick
import Kestrand

// The keyboard layer around a scrolling track list: once a row was clicked (rows call `take()`),
// or the list was reached with Tab, the arrows, Page Up and Down, Home and End move the current
// row with the selection following it (Shift extends it) and the view following the row; Ctrl+A
// selects every track, L gives the selected tracks five stars (or clears them), and any other key
// runs the entry of the first selected row's menu whose shortcut it is (Enter plays). A key the
// list does not take goes on to the page. The layer is skipped by focus traversal: its list view
// is the Tab stop and hands it the keys as it gets the focus.
FocusScope {
    id: keys

    property TrackListModel list: null
    // Called after Ctrl+A selected every track.
    property var onChanged: null
    default property alias content: holder.data
    // The scrolling list inside: the first child that is a list view.
    readonly property Item view: {
        for (let i = 0; i < holder.children.length; ++i) {
            const child = holder.children[i]
            if (typeof child.positionViewAtIndex === "function") return child
        }
        return null
    }
    // The current row shows its ring while the keys move it.
    property bool keyboardCursor: false
    readonly property bool cursorShown: keyboardCursor && holder.activeFocus

    activeFocusOnTab: false
    function take(reason) {
        keys.keyboardCursor = reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason
        // Reached by Tab, the list shows where its keys start: at the first row in view.
        if (keys.keyboardCursor && keys.list && keys.list.currentRow < 0 && keys.view) {
            const first = keys.view.indexAt(keys.view.width / 2, keys.view.contentY + 1)
            keys.list.enterAt(first >= 0 ? first : 0)
        }
        holder.forceActiveFocus(reason === undefined ? Qt.MouseFocusReason : reason)
    }

    // The view is the list's Tab stop; its own arrow keys give way to the layer's.
    function adoptView() {
        if (!view) return
        view.activeFocusOnTab = true
        view.keyNavigationEnabled = false
    }
    onViewChanged: adoptView()
    Component.onCompleted: adoptView()
    Connections {
        target: keys.view
        function onActiveFocusChanged() {
            if (keys.view.activeFocus) keys.take(Qt.TabFocusReason)
        }
    }
    // The rows' own controls are not stops of their own: focus that lands in the view (a focus
    // scope, so its content holds the focus it is given) goes to the list.
    Connections {
        target: keys.Window.window
        function onActiveFocusItemChanged() {
            const item = keys.Window.window ? keys.Window.window.activeFocusItem : null
            if (!item || !keys.view || item === keys.view || !keys.holds(keys.view, item)) return
            // A row itself holds the focus when Tab reached the view (the view gives it to its
            // current item); a control of a row that holds it was clicked.
            const byTab = !item.activeFocusOnTab
            keys.take(item.focusReason !== undefined ? item.focusReason : byTab ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
    }
    function holds(ancestor, item) {
        for (let at = item; at; at = at.parent)
            if (at === ancestor) return true
        return false
    }
    // The next stop outside the list, in Tab's order.
    function stopOutside(forward) {
        let next = keys.view.nextItemInFocusChain(forward)
        for (let guard = 0; next && guard < 5000 && (next === keys.view || keys.holds(keys, next)); ++guard)
            next = next.nextItemInFocusChain(forward)
        return next
    }

    function pageRows() {
        const v = keys.view
        if (!v) return 1
        const probe = v.itemAt(v.width / 2, v.contentY + v.height / 2)
        const extent = probe && probe.height > 0 ? probe.height + (v.spacing || 0) : 48
        return Math.max(1, Math.floor(v.height / extent))
    }

    Item {
        id: holder
        objectName: "trackListKeys"
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            if (!keys.list) return
            if ((event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) && keys.view) {
                // Tab goes on from the list's own stop, as if the view held the focus.
                const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
                const next = keys.stopOutside(forward)
                if (next) next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                event.accepted = true
                return
            }
            if (keys.list.moveKey(event.key, event.modifiers, keys.pageRows())) {
                keys.keyboardCursor = true
                // The ends show the list's own ends (an album's first heading above its first row).
                if (keys.view && event.key === Qt.Key_Home) keys.view.positionViewAtBeginning()
                else if (keys.view && event.key === Qt.Key_End) keys.view.positionViewAtEnd()
                else if (keys.view && keys.list.currentRow >= 0) keys.view.positionViewAtIndex(keys.list.currentRow, ListView.Contain)
                event.accepted = true
                return
            }
            const wasA = event.key === Qt.Key_A
            event.accepted = keys.list.key(event.key, event.modifiers, event.isAutoRepeat)
            if (event.accepted && wasA && typeof keys.onChanged === "function") keys.onChanged()
        }
    }
}
