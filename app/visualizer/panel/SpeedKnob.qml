import QtQuick
import Kestrand

// A rotary control of `count` positions on a small dark card, turned by dragging up and down on
// the dial (26 px a position), the wheel, the arrows, Home and End while it has focus; a
// double-click returns it to `defaultValue`. It shows the `value` its owner passes and asks the
// owner for a change through `onChanged`; `onActive` hears whether it is dragged or focused.
FocusScope {
    id: knob
    objectName: "speedKnob"

    property int value: 0
    property int count: 6
    property int defaultValue: 0
    property var onChanged: null
    property var onActive: null
    readonly property alias knobModel: knobState

    implicitWidth: 12 + 56 + 12
    implicitHeight: 10 + 56 + 6 + caption.height + 8
    activeFocusOnTab: true

    SpeedKnobState {
        id: knobState
        value: knob.value
        count: knob.count
        defaultValue: knob.defaultValue
        focused: knob.activeFocus
        onChosen: (position) => { if (typeof knob.onChanged === "function") knob.onChanged(position) }
        onActivity: (active) => { if (typeof knob.onActive === "function") knob.onActive(active) }
    }

    Accessible.role: Accessible.Dial
    Accessible.name: "Speed"
    Accessible.onIncreaseAction: knobState.step(1)
    Accessible.onDecreaseAction: knobState.step(-1)

    Keys.onPressed: (event) => { event.accepted = knobState.key(event.key) }
    Keys.onReleased: (event) => { event.accepted = false }
    // The knob's keys turn it instead of running the shortcuts bound to them.
    Keys.onShortcutOverride: (event) => {
        event.accepted = [Qt.Key_Up, Qt.Key_Down, Qt.Key_Left, Qt.Key_Right, Qt.Key_Home, Qt.Key_End].includes(event.key)
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: PlateLook.background
        border.width: 1
        border.color: PlateLook.border
    }

    // A press anywhere on the knob gives it focus.
    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        onPressedChanged: if (pressed) knob.forceActiveFocus(Qt.MouseFocusReason)
    }

    KnobPainter {
        id: dial
        objectName: "speedKnob.dial"
        x: 12
        y: 10
        width: 56
        height: 56
        value: knob.value
        selected: knob.value
        count: knob.count
        focused: knob.activeFocus
        Behavior on value {
            enabled: !SystemMotion.reduced
            NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
        }

        MouseArea {
            id: drag
            objectName: "speedKnob.dragArea"
            anchors.fill: parent
            cursorShape: Qt.SizeVerCursor
            preventStealing: true
            property real lastY: 0
            onPressed: (mouse) => {
                knob.forceActiveFocus(Qt.MouseFocusReason)
                lastY = mouse.y
                knobState.dragStarted()
            }
            onPositionChanged: (mouse) => {
                if (!pressed) return
                knobState.dragMoved(mouse.y - lastY)
                lastY = mouse.y
            }
            onReleased: knobState.dragEnded()
            onCanceled: knobState.dragEnded()
            onDoubleClicked: knobState.doubleClicked()
            onWheel: (wheel) => {
                // The platform's delta grows as the wheel turns up; the knob's rule is stated with
                // the opposite sign.
                knobState.wheel(-wheel.angleDelta.y)
                wheel.accepted = wheel.angleDelta.y !== 0
            }
        }
    }

    FxText {
        id: caption
        x: 12
        width: 56
        y: dial.y + dial.height + 6
        horizontalAlignment: Text.AlignHCenter
        style: Fx.label
        text: "Speed"
        Accessible.ignored: true
    }
}
