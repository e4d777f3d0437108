import QtQuick
import Kestrand

// A dashed line 14 by 2: dashes 3 long every 5, the last cut at the right edge.
Item {
    property color color: Eq.lightViolet
    width: 14
    height: 2
    Repeater {
        model: [0, 5, 10]
        Rectangle {
            required property int modelData
            x: modelData
            width: Math.min(3, 14 - modelData)
            height: 2
            color: parent.color
        }
    }
}
