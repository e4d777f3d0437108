import QtQuick
import Kestrand

// A fixed band's slider in the graphic view: a column over the full plot height at the band's
// frequency. A press sets the gain under the pointer (in 0.5 dB steps, 0.1 with Shift) and drags
// it; a second press within 350 ms sets 0 dB; the arrows, Page Up and Down and 0 step it.
Item {
    id: slider

    property int bandIndex: -1
    property EqPanelState panelState: null
    readonly property alias model: s

    EqGraphicSliderState {
        id: s
        panel: slider.panelState
        index: slider.bandIndex
    }

    x: s.cx - width / 2
    width: s.columnWidth
    height: slider.panelState ? slider.panelState.plotHeight : 260
    activeFocusOnTab: true
    onActiveFocusChanged: s.focusChanged(activeFocus)
    Keys.onPressed: (event) => { event.accepted = s.key(event.key, event.modifiers, event.isAutoRepeat) }

    Accessible.role: Accessible.Slider
    Accessible.name: s.label
    Accessible.description: s.valueText
    Accessible.focusable: true
    Accessible.onIncreaseAction: s.increase()
    Accessible.onDecreaseAction: s.decrease()

    EqSliderColumnView {
        anchors.fill: parent
        gain: s.gain
        dbScale: slider.panelState ? slider.panelState.scale : 12
        thumb: s.thumb
        savedGain: s.savedGain
        on: slider.panelState ? slider.panelState.on : true
        focused: s.focused
    }
    MouseArea {
        objectName: "eqSliderArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        cursorShape: Qt.SizeVerCursor
        onPressed: (mouse) => {
            slider.forceActiveFocus()
            s.press(mapToItem(null, mouse.x, mouse.y), mouse.modifiers)
        }
        onPositionChanged: (mouse) => s.move(mapToItem(null, mouse.x, mouse.y), mouse.modifiers)
        onReleased: s.release()
        onCanceled: s.release()
    }
}
