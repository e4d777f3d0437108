import QtQuick
import QtQuick.Shapes
import Kestrand

// An indeterminate circular progress indicator in a square of `size`; it turns only while it can
// be seen.
Item {
    id: spinner
    property real size: 16
    property real stroke: 1.5
    property color color: Fx.accentSoft
    implicitWidth: size
    implicitHeight: size

    Shape {
        id: ring
        anchors.fill: parent
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.stroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.size / 2
                centerY: spinner.size / 2
                radiusX: (spinner.size - spinner.stroke) / 2
                radiusY: radiusX
                startAngle: 0
                sweepAngle: 270
            }
        }
    }
    // One turn a second in steps of 12 degrees, 30 a second rather than at the display's rate:
    // each step draws the whole window again, which a software rasteriser pays for in full.
    Timer {
        interval: 33
        repeat: true
        running: sight.shown
        onTriggered: ring.rotation = (ring.rotation + 12) % 360
    }
    OnScreen {
        id: sight
        item: spinner
    }
}
