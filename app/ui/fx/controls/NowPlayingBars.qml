import QtQuick
import Kestrand

// Three dancing bars that mark the playing track; standing still at 100 %, 57 % and 78 % while
// paused, and standing still wherever they are while nobody can see them. Without a solid colour
// each bar shows the lower part of a violet-to-warm gradient.
Item {
    id: bars
    property real glyphHeight: 12
    property real barWidth: 2
    property bool playing: false
    property color solidColor: "transparent"
    property real value: 0
    readonly property var heights: FxKit.barHeights(value, glyphHeight, playing)

    implicitWidth: barWidth * 3 + 4
    implicitHeight: glyphHeight

    // A dance every 900 ms. Stopping keeps the value; starting again goes on from there.
    FxTicker {
        running: bars.playing && sight.shown
        drawing: bars
        onStepped: (seconds) => bars.value = (bars.value + seconds / 0.9) % 1
    }
    OnScreen {
        id: sight
        item: bars
    }

    Repeater {
        model: 3
        Item {
            objectName: "bar" + index
            x: index * (bars.barWidth + 2)
            width: bars.barWidth
            height: bars.heights[index]
            y: bars.glyphHeight - height
            clip: true
            Rectangle {
                // The full-height fill; the bar shows its lower part.
                width: parent.width
                height: bars.glyphHeight
                y: parent.height - bars.glyphHeight
                radius: 1
                // A gradient is drawn only over a colour that is not transparent.
                color: bars.solidColor.a > 0 ? bars.solidColor : "#8B5CFF"
                gradient: bars.solidColor.a > 0 ? null : fill
            }
        }
    }
    Gradient {
        id: fill
        GradientStop { position: 0.0; color: "#FFB199" }
        GradientStop { position: 0.35; color: "#FF4F9A" }
        GradientStop { position: 0.68; color: "#B44BFF" }
        GradientStop { position: 1.0; color: "#8B5CFF" }
    }
}
