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
    // One turn a second.
    FxTicker {
        running: sight.shown
        drawing: spinner
        onStepped: (seconds) => ring.rotation = (ring.rotation + 360 * seconds) % 360
    }
    OnScreen {
        id: sight
        item: spinner
    }
}
