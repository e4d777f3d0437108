import QtQuick
import QtQuick.Templates as T
import Kestrand

// The toolkit's scroll bar over the right edge of a list or grid: a 6 px thumb in `line` with
// radius 3, shown while the view moves and while the pointer is over the view, and dragged to move
// the view, so the far end of a long list is one drag away. It stays out of the focus chain.
// SmoothWheel gives one to the view it drives, unless the view has a scroll bar of its own.
T.ScrollBar {
    id: bar
    objectName: "fxScrollBar"

    property Flickable flickable: null

    parent: flickable
    orientation: Qt.Vertical
    x: flickable ? flickable.width - width : 0
    y: flickable ? flickable.topMargin : 0
    height: flickable ? flickable.height - flickable.topMargin - flickable.bottomMargin : 0
    z: 50
    padding: 3
    implicitWidth: 6 + 2 * padding
    minimumSize: height > 0 ? Math.min(1, 32 / height) : 0
    size: flickable ? flickable.visibleArea.heightRatio : 1
    position: flickable ? flickable.visibleArea.yPosition : 0
    visible: flickable !== null && size < 1
    active: pressed || hovered || overView.hovered || (flickable !== null && flickable.moving)
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    onPositionChanged: {
        if (!pressed || !flickable) return
        const top = flickable.originY - flickable.topMargin
        const bottom = Math.max(top, flickable.originY + flickable.contentHeight + flickable.bottomMargin - flickable.height)
        flickable.contentY = Math.max(top, Math.min(bottom, flickable.originY + position * flickable.contentHeight))
    }

    // The pointer anywhere over the view shows where the view stands.
    HoverHandler {
        id: overView
        parent: bar.flickable
        enabled: bar.flickable !== null
    }

    contentItem: Rectangle {
        objectName: "fxScrollThumb"
        implicitWidth: 6
        implicitHeight: 32
        radius: 3
        color: Fx.line
        opacity: bar.active ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
    }
}
