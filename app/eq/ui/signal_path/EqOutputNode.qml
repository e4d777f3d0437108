import QtQuick
import Kestrand

// The output step's node: the output kind's icon with sound waves beside it while music is heard,
// or a red cross while muted. The waves pulse unless the desktop asks for fewer animations.
Item {
    id: node
    objectName: "eqOutputNode"

    property string glyph: "speaker"
    property bool playing: false
    property bool muted: false
    readonly property bool reduced: SystemMotion.reduced
    readonly property bool waving: waves.visible && playing && !reduced

    width: 18
    height: 18
    Accessible.role: Accessible.Graphic
    Accessible.name: muted ? "Muted" : ""

    Rectangle {
        anchors.fill: parent
        color: Eq.raised
    }
    EqGlyph {
        anchors.fill: parent
        size: 18
        strokeWidth: 1.75
        glyph: node.glyph
        color: Eq.nearWhite
    }
    EqWavesPainter {
        id: waves
        objectName: "eqOutputWaves"
        visible: node.playing || node.muted
        x: 18
        width: 9
        height: 18
        muted: node.muted
        reduced: node.reduced
        NumberAnimation on t {
            id: wave
            from: 0
            to: 1
            duration: 1400
            loops: Animation.Infinite
            running: node.waving
        }
    }
}
