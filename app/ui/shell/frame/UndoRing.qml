import QtQuick
import QtQuick.Shapes
import Kestrand

// The countdown of an undo toast: a full circle in the dim line colour, the accent arc of the
// fraction left from 12 o'clock clockwise, and the seconds left in its middle.
Item {
    id: ring
    property var countdown: null
    readonly property real fraction: countdown ? countdown.fractionLeft : 0
    implicitWidth: 24
    implicitHeight: 24

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Fx.line
            strokeWidth: 2
            fillColor: "transparent"
            PathAngleArc {
                centerX: 12; centerY: 12
                radiusX: 10; radiusY: 10
                startAngle: -90
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: Fx.accent
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 12; centerY: 12
                radiusX: 10; radiusY: 10
                startAngle: -90
                sweepAngle: 360 * ring.fraction
            }
        }
    }
    Mono {
        objectName: "undoSeconds"
        anchors.centerIn: parent
        size: 11
        weight: 500
        tint: Fx.text
        text: ring.countdown ? String(ring.countdown.secondsShown) : ""
    }
}
