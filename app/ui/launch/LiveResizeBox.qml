import QtQuick
import QtQuick.Window
import Kestrand

// Lays its content out in the part of the view that the window shows while the user drags an
// edge: at the top-left, exactly the visible size, over the theme's base colour; otherwise the
// content fills the view. Layouts read the size they get as the screen size (`screenSize`).
Item {
    id: box
    property var liveResize: null
    default property alias content: inner.data
    readonly property bool dragging: liveResize !== null && liveResize.dragging
    readonly property size screenSize: Qt.size(inner.width, inner.height)

    Rectangle {
        anchors.fill: parent
        color: Fx.base
    }

    Item {
        id: inner
        objectName: "liveResizeContent"
        x: 0
        y: 0
        width: box.dragging ? box.liveResize.logicalSize(Screen.devicePixelRatio).width : box.width
        height: box.dragging ? box.liveResize.logicalSize(Screen.devicePixelRatio).height : box.height
        clip: box.dragging
    }
}
