import QtQuick
import Kestrand

// A rotary control: the caption, the dial and the value's text. It never keeps the value: the
// owner passes `value` and gets each new one through `onChanged`, already limited to the bounds.
// A vertical drag turns it (220 px the whole scale, ten times finer with Shift, always measured
// from the press), the wheel and the arrows step it, Page Up and Down jump six steps, Home and
// End go to the bounds, a double click on the dial resets it and a double click on the text types
// a value. Values reached by turning go through `snap`; typed ones, the bounds and a reset do not.
Item {
    id: knob

    property string caption: ""
    property real value: 0
    property real min: 0
    property real max: 1
    property real resetTo: 0
    property string text: ""
    property string unit: ""
    property var onChanged: null // function(value)
    property string label: caption
    property bool log: false
    property real step: 1
    property var origin: undefined
    property string tip: ""
    property string editText: ""
    property bool hz: false
    property var snap: null // function(value): value

    readonly property bool hovered: dialArea.containsMouse
    readonly property bool dragging: drag.anchored
    readonly property alias dial: dial
    readonly property string increasedText: dial.say(dial.stepped(knob.value, 1), unit)
    readonly property string decreasedText: dial.say(dial.stepped(knob.value, -1), unit)

    function set(v) {
        const limited = dial.limited(v)
        if (limited !== knob.value && typeof knob.onChanged === "function") knob.onChanged(limited)
    }
    function turn(v) { knob.set(typeof knob.snap === "function" ? knob.snap(v) : v) }
    function steps(n) { knob.turn(dial.stepped(knob.value, n)) }

    implicitWidth: 64
    implicitHeight: 11 * 1.3 + 4 + 38 + 3 + 20
    opacity: enabled ? 1 : 0.4
    activeFocusOnTab: enabled

    Accessible.role: Accessible.Slider
    Accessible.name: label
    Accessible.description: text + (unit !== "" ? " " + unit : "")
    Accessible.focusable: enabled
    Accessible.onIncreaseAction: if (knob.enabled) knob.steps(1)
    Accessible.onDecreaseAction: if (knob.enabled) knob.steps(-1)

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Shift) {
            drag.rescale(true)
            event.accepted = false
            return
        }
        const jumps = { [Qt.Key_Up]: 1, [Qt.Key_Right]: 1, [Qt.Key_Down]: -1, [Qt.Key_Left]: -1,
                        [Qt.Key_PageUp]: 6, [Qt.Key_PageDown]: -6 }
        if (jumps[event.key] !== undefined) knob.steps(jumps[event.key])
        else if (event.key === Qt.Key_Home) knob.set(knob.min)
        else if (event.key === Qt.Key_End) knob.set(knob.max)
        else {
            event.accepted = false
            return
        }
        event.accepted = true
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Shift) drag.rescale(false)
        event.accepted = false
    }

    // The drag's anchor: where the pointer was pressed (globally) and the scale position then.
    QtObject {
        id: drag
        property bool anchored: false
        property real y0: 0
        property real t0: 0
        property real lastY: 0
        function follow(y, fine) {
            lastY = y
            knob.turn(dial.valueAt(t0 + (y0 - y) / 220 * (fine ? 0.1 : 1)))
        }
        function rescale(fine) { if (anchored) follow(lastY, fine) }
    }

    Column {
        width: knob.width
        spacing: 0

        Text {
            Accessible.ignored: true
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: knob.caption
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Eq.font(11, 500)
            color: Eq.mutedGrey
        }
        Item { width: 1; height: 4 }
        EqKnobDial {
            id: dial
            objectName: "eqKnobDial"
            Accessible.ignored: true
            anchors.horizontalCenter: parent.horizontalCenter
            width: 38
            height: 38
            value: knob.value
            min: knob.min
            max: knob.max
            log: knob.log
            step: knob.step
            origin: knob.origin
            focused: knob.activeFocus
            active: knob.enabled && (knob.hovered || knob.activeFocus || drag.anchored)

            MouseArea {
                id: dialArea
                objectName: "eqKnobArea"
                anchors.fill: parent
                hoverEnabled: true
                preventStealing: true
                cursorShape: Qt.SizeVerCursor
                onPressed: (mouse) => {
                    knob.forceActiveFocus()
                    drag.y0 = dialArea.mapToGlobal(mouse.x, mouse.y).y
                    drag.t0 = dial.position
                    drag.lastY = drag.y0
                    drag.anchored = true
                }
                onPositionChanged: (mouse) => {
                    if (drag.anchored)
                        drag.follow(dialArea.mapToGlobal(mouse.x, mouse.y).y, (mouse.modifiers & Qt.ShiftModifier) !== 0)
                }
                onReleased: drag.anchored = false
                onCanceled: drag.anchored = false
                onDoubleClicked: knob.set(knob.resetTo)
                // A purely horizontal scroll is taken and does nothing, as on a band point.
                onWheel: (wheel) => {
                    if (wheel.angleDelta.y !== 0) knob.steps(wheel.angleDelta.y > 0 ? 1 : -1)
                    wheel.accepted = true
                }
            }
            FxTip {
                message: knob.tip !== "" ? knob.tip : knob.caption
                lines: [{ label: "Turn", keys: "Drag or wheel" }, { label: "Reset", keys: "Double-click" }]
            }
        }
        Item { width: 1; height: 3 }
        EqValueText {
            objectName: "eqKnobValue"
            width: knob.width
            height: 20
            enabled: knob.enabled
            Accessible.ignored: !knob.enabled
            text: knob.text
            value: knob.value
            onChanged: (number) => knob.set(number)
            label: knob.label + ", " + knob.text + (knob.unit !== "" ? " " + knob.unit : "") + ". Double-click to type"
            unit: knob.unit
            size: 11.5
            editWidth: knob.width
            editText: knob.editText
            hz: knob.hz
        }
    }
}
