import QtQuick
import Kestrand

// Lays out its one child unchanged (as wide as itself) and tells `onHeight` the child's height
// after the frame is drawn whenever it differs from the height told last (always the first
// time). A new `onHeight` takes the later reports.
Item {
    id: measured

    property var onHeight: null   // (height)
    default property Item child: null
    property var reported: undefined
    property real pendingHeight: 0
    property bool pending: false

    implicitHeight: child ? child.height : 0
    height: implicitHeight

    onChildChanged: {
        if (!child) return
        child.parent = measured
        child.width = Qt.binding(() => measured.width)
        measured.report()
    }
    onImplicitHeightChanged: measured.report()
    Component.onCompleted: measured.report()

    function report() {
        if (!child) return
        const now = child.height
        if (reported !== undefined && reported === now) return
        reported = now
        pendingHeight = now
        pending = true
        if (measured.Window.window) measured.Window.window.update()
        else Qt.callLater(measured.deliver)
    }
    function deliver() {
        if (!pending) return
        pending = false
        if (typeof onHeight === "function") onHeight(pendingHeight)
    }

    Connections {
        target: measured.pending ? measured.Window.window : null
        function onFrameSwapped() { measured.deliver() }
    }
}
