import QtQuick
import Kestrand

// The frequency axis under the plot: ten labels from 20 Hz to 20 kHz, the outer two kept inside.
Item {
    id: axis

    property EqPanelState panelState: null

    width: panelState ? panelState.plotWidth : 880
    height: 22

    Repeater {
        model: [[20, "20"], [50, "50"], [100, "100"], [200, "200"], [500, "500"], [1000, "1k"], [2000, "2k"],
                [5000, "5k"], [10000, "10k"], [20000, "20k"]]
        Text {
            required property var modelData
            objectName: "eqAxisLabel"
            readonly property real centre: axis.panelState
                ? Math.min(Math.max(axis.panelState.px(modelData[0]), 14), axis.width - 14) : 0
            x: centre - 20
            y: 7
            width: 40
            horizontalAlignment: Text.AlignHCenter
            text: modelData[1]
            textFormat: Text.PlainText
            font: Eq.font(10.5, 400, true)
            color: Eq.mutedGrey
        }
    }
}
