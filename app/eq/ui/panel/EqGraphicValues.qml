import QtQuick
import Kestrand

// The strip under the plot in the graphic view: each band's value, typed in place, and its
// frequency; with 31 bands the values alternate between two rows and every other band is named.
Item {
    id: strip

    property EqPanelState panelState: null

    width: panelState ? panelState.plotWidth : 880
    height: 46

    EqBandIndexes {
        id: indexes
        count: strip.panelState && strip.panelState.showSliders ? strip.panelState.bandCount : 0
    }

    Repeater {
        model: indexes
        Item {
            id: cell
            required property int band
            readonly property bool dense: strip.panelState ? strip.panelState.bandCount >= 31 : false
            EqGraphicSliderState {
                id: s
                panel: strip.panelState
                index: cell.band
            }
            x: s.cx - width / 2
            width: dense ? 2 * s.columnWidth : s.columnWidth + 8
            height: strip.height

            EqValueText {
                objectName: "gv" + cell.band
                anchors.horizontalCenter: parent.horizontalCenter
                y: cell.dense ? (s.lowerRow ? 17 : 2) : 8
                height: cell.dense ? 16 : 20
                editWidth: 52
                editSize: 12
                padding: cell.dense ? 3 : 5
                text: s.chipText
                value: s.gain
                size: cell.dense ? 10 : 12
                color: s.chipColour
                fill: s.focused ? Eq.violetDark : "transparent"
                label: s.valueText
                tip: s.chipTip
                onChanged: (db) => s.setGain(db)
            }
            Text {
                objectName: "eqGraphicLabel"
                visible: s.labelShown
                anchors.horizontalCenter: parent.horizontalCenter
                y: cell.dense ? 34 : 8 + 20 + 5
                text: s.freqLabel
                textFormat: Text.PlainText
                font: Eq.font(cell.dense ? 9.5 : 11, 400, true)
                color: Eq.mutedGrey
            }
        }
    }
}
