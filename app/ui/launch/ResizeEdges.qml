import QtQuick
import QtQuick.Window
import Kestrand

// The borderless window's resize handles: a transparent frame 4 px wide around the content that
// starts the desktop's own resize when dragged, gone while the window is maximised or full screen.
Item {
    id: edges
    property var windowState: null
    default property alias content: inner.data
    readonly property bool fills: windowState !== null && windowState.fills
    readonly property int frame: 4

    Item {
        id: inner
        anchors.fill: parent
    }

    component Edge: MouseArea {
        property int sides: 0
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onPressed: if (Window.window) Window.window.startSystemResize(sides)
    }

    Item {
        id: handles
        objectName: "resizeFrame"
        anchors.fill: parent
        visible: !edges.fills

        Edge { sides: Qt.LeftEdge; cursorShape: Qt.SizeHorCursor; x: 0; y: edges.frame; width: edges.frame; height: parent.height - 2 * edges.frame }
        Edge { sides: Qt.RightEdge; cursorShape: Qt.SizeHorCursor; x: parent.width - edges.frame; y: edges.frame; width: edges.frame; height: parent.height - 2 * edges.frame }
        Edge { sides: Qt.TopEdge; cursorShape: Qt.SizeVerCursor; x: edges.frame; y: 0; width: parent.width - 2 * edges.frame; height: edges.frame }
        Edge { sides: Qt.BottomEdge; cursorShape: Qt.SizeVerCursor; x: edges.frame; y: parent.height - edges.frame; width: parent.width - 2 * edges.frame; height: edges.frame }
        Edge { sides: Qt.LeftEdge | Qt.TopEdge; cursorShape: Qt.SizeFDiagCursor; x: 0; y: 0; width: edges.frame; height: edges.frame }
        Edge { sides: Qt.RightEdge | Qt.BottomEdge; cursorShape: Qt.SizeFDiagCursor; x: parent.width - edges.frame; y: parent.height - edges.frame; width: edges.frame; height: edges.frame }
        Edge { sides: Qt.RightEdge | Qt.TopEdge; cursorShape: Qt.SizeBDiagCursor; x: parent.width - edges.frame; y: 0; width: edges.frame; height: edges.frame }
        Edge { sides: Qt.LeftEdge | Qt.BottomEdge; cursorShape: Qt.SizeBDiagCursor; x: 0; y: parent.height - edges.frame; width: edges.frame; height: edges.frame }
    }
}
