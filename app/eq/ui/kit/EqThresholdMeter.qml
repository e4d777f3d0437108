import QtQuick
import Kestrand

// The threshold of a dynamic band on a two-column level meter from 0 to −60 dB: a press or a
// vertical drag sets it in 0.5 dB steps, a double click resets it, Up and Down step 0.5 and
// Page Up and Down 3. It keeps nothing: the owner passes `threshold` and gets each new one
// through `onChanged`. Disabled, it is dimmed, shows no levels and takes nothing.
Item {
    id: meter

    // The levels of the left and right channel in dB, undefined for an empty column. (Items keep
    // `left` and `right` for their anchor lines.)
    property var leftLevel: undefined
    property var rightLevel: undefined
    property real threshold: -30
    property real resetTo: -30
    property var onChanged: null // function(db)
    property string label: ""
    property real meterHeight: 76

    readonly property string valueText: Eq.fmtDb(threshold) + " dB"
    // The values the increase and decrease actions give.
    readonly property string increasedText: Eq.fmtDb(Math.min(threshold + 0.5, 0)) + " dB"
    readonly property string decreasedText: Eq.fmtDb(Math.max(threshold - 0.5, -60)) + " dB"

    function set(v) {
        const limited = area.limited(v)
        if (limited !== meter.threshold && typeof meter.onChanged === "function") meter.onChanged(limited)
    }

    implicitWidth: 58
    implicitHeight: 11 * 1.3 + 4 + meterHeight + 3 + 20
    width: implicitWidth
    height: implicitHeight
    opacity: enabled ? 1 : 0.4
    activeFocusOnTab: enabled

    Accessible.role: Accessible.Slider
    Accessible.name: label
    Accessible.description: enabled ? valueText + ". Up: " + increasedText + ", down: " + decreasedText : valueText
    Accessible.focusable: enabled
    Accessible.onIncreaseAction: if (meter.enabled) meter.set(meter.threshold + 0.5)
    Accessible.onDecreaseAction: if (meter.enabled) meter.set(meter.threshold - 0.5)

    Keys.onPressed: (event) => {
        const steps = { [Qt.Key_Up]: 0.5, [Qt.Key_Down]: -0.5, [Qt.Key_PageUp]: 3, [Qt.Key_PageDown]: -3 }
        if (!meter.enabled || steps[event.key] === undefined) {
            event.accepted = false
            return
        }
        meter.set(meter.threshold + steps[event.key])
        event.accepted = true
    }

    Column {
        width: meter.width
        Text {
            Accessible.ignored: true
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Threshold"
            textFormat: Text.PlainText
            font: Eq.font(11, 500)
            color: Eq.mutedGrey
        }
        Item { width: 1; height: 4 }
        EqThresholdMeterPainter {
            id: area
            objectName: "eqThresholdArea"
            Accessible.ignored: true
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: meter.meterHeight
            leftLevel: meter.enabled ? meter.leftLevel : undefined
            rightLevel: meter.enabled ? meter.rightLevel : undefined
            threshold: meter.threshold
            active: meter.enabled

            MouseArea {
                objectName: "eqThresholdMouse"
                anchors.fill: parent
                enabled: meter.enabled
                preventStealing: true
                cursorShape: meter.enabled ? Qt.SizeVerCursor : Qt.ArrowCursor
                onPressed: (mouse) => meter.set(area.dbAt(mouse.y, area.height))
                onPositionChanged: (mouse) => { if (pressed) meter.set(area.dbAt(mouse.y, area.height)) }
                onDoubleClicked: meter.set(meter.resetTo)
            }
            FxTip {
                message: "Where the band starts to act"
                lines: [{ label: "Set", keys: "Drag" }, { label: "Reset", keys: "Double-click" }]
            }
        }
        Item { width: 1; height: 3 }
        Text {
            objectName: "eqThresholdValue"
            Accessible.ignored: true
            width: parent.width
            height: 20
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: meter.valueText
            textFormat: Text.PlainText
            font: Eq.font(11.5, 500, true)
            color: Eq.dimGrey
        }
    }
}
