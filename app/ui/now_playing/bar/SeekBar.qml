import QtQuick
import Kestrand

// The elastic progress bar with click-to-seek and drag-to-seek (also the volume slider): a 4 px
// rail that thickens while hovered or pressed and shows its thumb, filled up to `value` with the
// solid `color` or with the gradient spread over the whole rail. A press seeks at once; a drag
// seeks on every move, never past `dragLimit`, and stretches the rail past either end until it
// is let go. The bar keeps no value of its own: its fill follows the values it is given back.
Item {
    id: bar

    property real value: 0
    property var onSeek: null          // (fraction)
    property var color: undefined      // a colour, or undefined for the gradient
    property var gradient: undefined   // colour stops over the whole rail
    property bool seekEnabled: true
    property real stretch: 14
    property real dragLimit: 1
    property real hitMargin: 0         // pointer hits reach this far beyond both ends
    property bool reducedMotion: false
    readonly property bool dragging: gestures.dragging
    readonly property alias elastic: elastic

    implicitHeight: 16

    Elastic {
        id: elastic
        maxStretch: bar.stretch
        animationsOff: bar.reducedMotion
    }
    Component.onDestruction: elastic.dispose()
    onSeekEnabledChanged: if (!seekEnabled) { gestures.dragging = false; elastic.reset() }

    readonly property real shownValue: Math.max(0, Math.min(1, value))

    ElasticTrack {
        id: track
        objectName: "seekTrack"
        anchors.fill: parent
        elastic: elastic
        value: bar.shownValue
        fillColor: bar.color !== undefined ? bar.color : Fx.text
        thumbColor: bar.color !== undefined ? bar.color : NowPlayingKit.seekColourAt(bar.shownValue)
        trackColor: Fx.raisedHigh
        gradient: bar.color === undefined && bar.gradient !== undefined ? bar.gradient : []
    }

    MouseArea {
        id: gestures
        objectName: "seekArea"
        x: -bar.hitMargin
        y: 0
        width: bar.width + 2 * bar.hitMargin
        height: bar.height
        enabled: bar.seekEnabled
        hoverEnabled: true
        preventStealing: true
        cursorShape: bar.seekEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor

        property bool dragging: false
        property real pressX: 0

        function along(mouseX) { return mouseX - bar.hitMargin }
        function fraction(x) { return bar.width > 0 ? Math.max(0, Math.min(1, x / bar.width)) : 0 }
        function seek(f) { if (typeof bar.onSeek === "function") bar.onSeek(f) }

        onEntered: elastic.hover(true)
        onExited: elastic.hover(false)
        onPressed: (mouse) => {
            pressX = mouse.x
            elastic.press(true)
            seek(fraction(along(mouse.x)))
        }
        onPositionChanged: (mouse) => {
            if (!pressed) return
            if (!dragging && Math.abs(mouse.x - pressX) >= Qt.styleHints.startDragDistance) {
                dragging = true
                elastic.press(true)
            }
            if (!dragging) return
            const x = along(mouse.x)
            elastic.drag(x, bar.width)
            seek(Math.min(fraction(x), bar.dragLimit))
        }
        onReleased: finish()
        onCanceled: finish()
        function finish() {
            dragging = false
            elastic.press(false)
        }
    }
}
