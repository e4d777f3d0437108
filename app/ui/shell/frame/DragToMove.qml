import QtQuick
import Kestrand

// Makes its area move the window: a drag that starts on its background hands the pointer to the
// window manager's native move. With doubleClickMaximizes, a double-click on the background
// maximizes or restores the window. The content lies above the background, so presses and
// double-clicks on its controls never reach it.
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

        MouseArea {
            id: mover
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            property point pressedAt
            onPressed: (mouse) => pressedAt = Qt.point(mouse.x, mouse.y)
            onPositionChanged: (mouse) => {
                if (!pressed)
                    return
                const moved = Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y)
                if (moved < Qt.styleHints.startDragDistance)
                    return
                caption.startMove()
                // The native move swallows the release: letting go of the pointer here leaves
                // nothing pressed as if the button were still down.
                mover.enabled = false
                mover.enabled = true
            }
            onDoubleClicked: if (area.doubleClickMaximizes) caption.toggleMaximised()
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
