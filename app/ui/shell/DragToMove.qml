import QtQuick
import Kestrand

// Makes its area move the window: a drag that starts anywhere in it (also on a control that only
// takes taps) hands the pointer to the window manager's native move. With doubleClickMaximizes,
// a layer under the content takes double-clicks on the empty background and maximizes or restores
// the window; double-clicks on controls never reach it.
Item {
    id: area
    default property alias content: holder.data
    property bool doubleClickMaximizes: false
    property color background: "transparent"
    readonly property alias caption: caption

    WindowCaption {
        id: caption
        item: area
    }

    Rectangle {
        objectName: "dragBackground"
        anchors.fill: parent
        color: area.background
        TapHandler {
            enabled: area.doubleClickMaximizes
            acceptedButtons: Qt.LeftButton
            onDoubleTapped: caption.toggleMaximised()
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    // Above the content so that it sees every press; it only takes the pointer once a drag starts.
    Item {
        anchors.fill: parent
        DragHandler {
            id: drag
            target: null
            acceptedButtons: Qt.LeftButton
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            onActiveChanged: {
                if (!active)
                    return
                caption.startMove()
                // The native move swallows the release: ending the gesture here leaves no control
                // pressed as if the button were still down.
                drag.enabled = false
                drag.enabled = true
            }
        }
    }
}
