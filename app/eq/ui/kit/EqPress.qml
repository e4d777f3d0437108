import QtQuick
import Kestrand

// The pressable base of the equalizer's buttons, chips, slots and lines. The owner draws the
// content (children) and reads `hovered` and `focused`; this gives the whole rectangle the
// pointer, the focus ring, activation by Enter, numpad Enter and Space, the tooltip and the
// accessible node. It is enabled while it has an action; hover shows only then.
Item {
    id: press

    property var onPress: null
    property var onDoubleTap: null
    property var onSecondaryTapDown: null // function(point)
    property var onKey: null // function(event): true when it took the key
    property real radius: 0
    property real inset: 0
    property string label: ""
    property string tip: ""
    property string tipSide: "top"
    property var tipLines: [] // [{ label, keys }]
    property var selected: undefined
    property var toggled: undefined
    property var focusable: undefined
    property int cursor: -1
    property bool ringShown: false
    // The accessible role when the owner is more than a button (a slider).
    property int role: toggled !== undefined ? Accessible.CheckBox : Accessible.Button

    readonly property bool hasPress: typeof onPress === "function"
    readonly property bool actionable: hasPress || typeof onDoubleTap === "function"
                                       || typeof onSecondaryTapDown === "function"
    readonly property bool hovered: actionable && area.containsMouse
    readonly property bool focused: activeFocus

    function run() { if (press.hasPress) press.onPress() }

    activeFocusOnTab: focusable === undefined ? hasPress : focusable === true
    onActiveFocusChanged: ringShown = activeFocus && Eq.desktopHighlight()

    Accessible.role: press.role
    Accessible.name: press.label
    Accessible.focusable: press.activeFocusOnTab
    Accessible.checkable: press.toggled !== undefined
    Accessible.checked: press.toggled === true
    Accessible.selectable: press.selected !== undefined
    Accessible.selected: press.selected === true
    Accessible.onPressAction: press.run()
    Accessible.onToggleAction: press.run()

    Keys.onPressed: (event) => {
        if (typeof press.onKey === "function" && press.onKey(event)) {
            event.accepted = true
            return
        }
        const plain = (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
        const activation = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
        if (!press.hasPress || !activation || !plain) {
            event.accepted = false
            return
        }
        if (!event.isAutoRepeat) press.onPress()
        event.accepted = true
    }

    MouseArea {
        id: area
        objectName: "eqPressArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: press.cursor >= 0 ? press.cursor : (press.actionable ? Qt.PointingHandCursor : Qt.ArrowCursor)
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                if (typeof press.onSecondaryTapDown === "function") press.onSecondaryTapDown(Qt.point(mouse.x, mouse.y))
                else mouse.accepted = false
            }
        }
        onClicked: (mouse) => { if (mouse.button === Qt.LeftButton) press.run() }
        onDoubleClicked: (mouse) => {
            if (mouse.button !== Qt.LeftButton) return
            if (typeof press.onDoubleTap === "function") press.onDoubleTap()
            else press.run()
        }
    }

    FxTip {
        message: press.tip
        side: press.tipSide
        lines: press.tipLines
        tipEnabled: press.tip !== ""
    }

    // The focus ring, over the content.
    Rectangle {
        objectName: "eqFocusRing"
        z: 100
        visible: press.ringShown
        anchors.fill: parent
        anchors.margins: -(1 - press.inset)
        radius: press.radius + 2 - press.inset
        color: "transparent"
        border.width: 2
        border.color: Eq.lightViolet
    }
}
