import QtQuick
import Kestrand

// The equalizer window's content: the panel laid out at 920 plus the window's growth with a free
// height, its size reported to the window, and eight thin handles along the border that resize
// the window by pulling.
Rectangle {
    id: content
    objectName: "eqWindowContent"

    readonly property size grow: EqWindow.grow

    implicitWidth: sizer.width
    implicitHeight: sizer.height
    color: Eq.panel
    clip: true

    EqPanelSize {
        id: sizer
        objectName: "eqPanelSize"
        grow: content.grow
        onSized: (size) => EqWindow.sized(size)
        EqPanel {
            width: 920 + content.grow.width
            inWindow: true
            grow: content.grow
            onClose: () => EqWindow.closeWindow()
            onPop: () => EqWindow.popInWindow()
            onDragStart: () => EqWindow.dragStart()
            onDragUpdate: () => EqWindow.dragUpdate()
            onDragEnd: () => EqWindow.dragEnd()
        }
    }

    // The handles in the order of the edges: left, right, top, bottom, then the four corners.
    component Pull: MouseArea {
        property int edge: 0
        objectName: "eqWindowPull"
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: EqWindow.cursorOf(edge)
        preventStealing: true
        onPressed: EqWindow.pullStart(edge)
        onPositionChanged: if (pressed) EqWindow.pullUpdate()
        onReleased: EqWindow.pullEnd()
        onCanceled: EqWindow.pullEnd()
    }
    Pull { edge: 0; x: 0; y: 12; width: 5; height: content.height - 24 }
    Pull { edge: 1; x: content.width - 5; y: 12; width: 5; height: content.height - 24 }
    Pull { edge: 2; x: 12; y: 0; width: content.width - 24; height: 5 }
    Pull { edge: 3; x: 12; y: content.height - 5; width: content.width - 24; height: 5 }
    Pull { edge: 4; x: 0; y: 0; width: 12; height: 12 }
    Pull { edge: 5; x: content.width - 12; y: 0; width: 12; height: 12 }
    Pull { edge: 6; x: 0; y: content.height - 12; width: 12; height: 12 }
    Pull { edge: 7; x: content.width - 12; y: content.height - 12; width: 12; height: 12 }
}
