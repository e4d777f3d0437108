import QtQuick
import Kestrand

// The preamp slider of the panel's footer, −12 to +12 dB: a press sets the value under the
// pointer, a drag follows it, a double click sets 0 dB, the arrows step 0.5 dB and Page Up and
// Down 3 dB. Every change goes to `onChanged` unrounded; in Auto it makes the preamp manual.
EqPress {
    id: slider
    objectName: "eqPreampSlider"

    property real db: 0
    property bool automatic: false
    property var onChanged: null // function(dB)

    function change(value) { if (typeof slider.onChanged === "function") slider.onChanged(value) }

    implicitWidth: 200
    implicitHeight: 30
    radius: 8
    inset: 0
    focusable: true
    cursor: Qt.SizeHorCursor
    role: Accessible.Slider
    label: automatic ? "Preamp level, set by Auto" : "Preamp level"
    onKey: (event) => {
        const steps = { [Qt.Key_Right]: 0.5, [Qt.Key_Up]: 0.5, [Qt.Key_Left]: -0.5, [Qt.Key_Down]: -0.5,
                        [Qt.Key_PageUp]: 3, [Qt.Key_PageDown]: -3 }
        if (steps[event.key] === undefined) return false
        slider.change(slider.db + steps[event.key])
        return true
    }
    Accessible.description: Eq.fmtDb(db) + " dB"
    Accessible.onIncreaseAction: slider.change(slider.db + 0.5)
    Accessible.onDecreaseAction: slider.change(slider.db - 0.5)
    readonly property string increasedText: Eq.fmtDb(Math.min(db + 0.5, 12)) + " dB"
    readonly property string decreasedText: Eq.fmtDb(Math.max(db - 0.5, -12)) + " dB"

    EqPreampSliderView {
        id: look
        // The scale's labels hang a little below the 30-unit box.
        width: parent.width
        height: parent.height + 6
        db: slider.db
        automatic: slider.automatic
        hovered: pointer.containsMouse
    }
    MouseArea {
        id: pointer
        objectName: "eqPreampArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.SizeHorCursor
        preventStealing: true
        onPressed: (mouse) => slider.change(look.dbAt(mouse.x))
        onPositionChanged: (mouse) => { if (pressed) slider.change(look.dbAt(mouse.x)) }
        onDoubleClicked: slider.change(0)
        onWheel: (wheel) => wheel.accepted = false
    }
}
