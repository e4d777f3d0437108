import QtQuick
import Kestrand

// The keyboard layer around a scrolling track list: once a row was clicked (rows call `take()`),
// Ctrl+A selects every track, L gives the selected tracks five stars (or clears them), and any
// other key runs the entry of the first selected row's menu whose shortcut it is. A key the list
// does not take goes on to the page. It is skipped by focus traversal.
FocusScope {
    id: keys

    property TrackListModel list: null
    // Called after Ctrl+A selected every track.
    property var onChanged: null
    default property alias content: holder.data

    activeFocusOnTab: false
    function take() { keys.forceActiveFocus(Qt.MouseFocusReason) }

    Item {
        id: holder
        objectName: "trackListKeys"
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            if (!keys.list) return
            const wasA = event.key === Qt.Key_A
            event.accepted = keys.list.key(event.key, event.modifiers, event.isAutoRepeat)
            if (event.accepted && wasA && typeof keys.onChanged === "function") keys.onChanged()
        }
    }
}
