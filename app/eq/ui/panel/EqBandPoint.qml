import QtQuick
import Kestrand

// A band's point on the plot: a circle of 26 with the band's number, filled in its colour while
// selected, with the placement and solo tags. A press selects and drags it (Alt changes the Q),
// the wheel narrows or widens it, keys step it, and a right-click or the menu key asks for its
// shape menu.
Item {
    id: point

    property int bandIndex: -1
    property EqPanelState panelState: null
    property Item view: null
    readonly property alias model: s

    EqPointState {
        id: s
        panel: point.panelState
        index: point.bandIndex
        onShapeMenuWanted: point.openShapeMenu()
    }

    function openShapeMenu() {
        if (point.view && point.view.menuAvailable("shape")) point.panelState.openMenu("shape", point.bandIndex)
    }
    function scenePosition(mouse) { return mapToItem(null, mouse.x, mouse.y) }

    x: s.cx - 13
    y: s.cy - 13
    width: 26
    height: 26
    opacity: s.dim
    activeFocusOnTab: true
    onActiveFocusChanged: s.focusChanged(activeFocus)
    Keys.onPressed: (event) => { event.accepted = s.key(event.key, event.modifiers, event.isAutoRepeat) }

    Accessible.role: Accessible.Button
    Accessible.name: s.label
    Accessible.focusable: true
    Accessible.selectable: true
    Accessible.selected: s.isSelected

    Rectangle {
        objectName: "eqPointGlow"
        visible: s.glow
        anchors.centerIn: parent
        width: 26 + 8
        height: width
        radius: width / 2
        color: Qt.rgba(s.colour.r, s.colour.g, s.colour.b, 0.35)
    }
    Rectangle {
        objectName: "eqPointRing"
        visible: s.ringShown
        anchors.centerIn: parent
        width: 26 + 4
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: s.colour
    }
    Rectangle {
        objectName: "eqPointDisc"
        anchors.fill: parent
        radius: 13
        color: s.fill
        border.width: 2
        border.color: s.border
        Text {
            anchors.centerIn: parent
            text: point.bandIndex + 1
            textFormat: Text.PlainText
            font: Eq.font(11, 600, true)
            color: s.numberColour
            Accessible.ignored: true
        }
    }
    Rectangle {
        objectName: "eqPlaceTag"
        visible: s.placeTag !== ""
        x: 26 + 9 - width
        y: -8
        height: 14
        width: Math.max(14, placeText.implicitWidth + 6)
        radius: 4
        color: "#16305A"
        border.width: 1
        border.color: "#3D7BD9"
        Text {
            id: placeText
            anchors.centerIn: parent
            text: s.placeTag
            textFormat: Text.PlainText
            font: Eq.font(9, 600)
            color: "#A9CCFF"
            Accessible.ignored: true
        }
    }
    Rectangle {
        objectName: "eqSoloTag"
        visible: s.soloTag
        x: -9
        y: -8
        width: 14
        height: 14
        radius: 4
        color: Eq.lime
        Text {
            anchors.centerIn: parent
            text: "S"
            textFormat: Text.PlainText
            font: Eq.font(9, 700)
            color: Eq.nearBlack
            Accessible.ignored: true
        }
    }

    MouseArea {
        objectName: "eqPointArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        preventStealing: true
        cursorShape: s.dragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                point.panelState.select(point.bandIndex)
                point.openShapeMenu()
                return
            }
            point.forceActiveFocus()
            s.press(point.scenePosition(mouse))
        }
        onPositionChanged: (mouse) => s.move(point.scenePosition(mouse), mouse.modifiers)
        onReleased: s.release()
        onCanceled: s.release()
        onWheel: (wheel) => {
            s.wheel(wheel.angleDelta.y)
            wheel.accepted = true
        }
    }
}
