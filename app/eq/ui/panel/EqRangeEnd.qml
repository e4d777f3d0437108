import QtQuick
import Kestrand

// The range handle of a dynamic band: a lime dot at the gain the band reaches when its dynamics
// act fully, dragged up and down.
Item {
    id: handle

    property int bandIndex: -1
    property EqPanelState panelState: null

    EqRangeEndState {
        id: s
        panel: handle.panelState
        index: handle.bandIndex
    }

    visible: s.exists && s.shown
    x: s.cx - 9
    y: s.cy - 9
    width: 18
    height: 18

    Accessible.role: Accessible.Slider
    Accessible.name: s.label
    Accessible.description: s.valueText
    Accessible.onIncreaseAction: s.increase()
    Accessible.onDecreaseAction: s.decrease()

    Rectangle {
        property real diameter: s.hovered || s.dragging ? 11 : 7
        anchors.centerIn: parent
        width: diameter
        height: diameter
        radius: diameter / 2
        color: Eq.lime
        border.width: s.hovered || s.dragging ? 1.5 : 0
        border.color: "white"
        Behavior on diameter { NumberAnimation { duration: 100 } }
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        cursorShape: Qt.SizeVerCursor
        onContainsMouseChanged: s.hovered = containsMouse
        onPressed: s.startDrag()
        onPositionChanged: (mouse) => s.dragTo(mapToItem(null, mouse.x, mouse.y))
        onReleased: s.endDrag()
        onCanceled: s.endDrag()
    }
}
