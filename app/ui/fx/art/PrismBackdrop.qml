import QtQuick
import Kestrand

// A turning prism lit in three reds, behind the about panel. It fades in over its first 1.4 s;
// under reduced motion it stands still at full intensity, and it does not start moving again
// when reduced motion is turned off.
Item {
    id: backdrop
    property bool reducedMotion: false

    property real time: 0
    property real age: 0
    property bool stopped: false

    readonly property bool loaded: effect.status === ShaderEffect.Compiled || FxBackdrops.loadedPrograms.indexOf("prism") >= 0

    function stopForGood() {
        age = 1.4
        stopped = true
    }
    onReducedMotionChanged: if (reducedMotion) stopForGood()
    Component.onCompleted: if (reducedMotion) stopForGood()

    FrameAnimation {
        id: ticker
        running: backdrop.loaded && !backdrop.stopped
        onTriggered: {
            const dt = FxBackdrops.prismStep(frameTime)
            backdrop.age += dt
            backdrop.time += dt
        }
    }

    ShaderEffect {
        id: effect
        objectName: "prismBackdropShader"
        onStatusChanged: if (status === ShaderEffect.Compiled) FxBackdrops.programLoaded("prism")
        anchors.fill: parent
        visible: width > 0 && height > 0
        layer.enabled: false
        fragmentShader: "qrc:/shaders/prism.frag.qsb"
        readonly property var u: FxBackdrops.prismUniforms(width, height, backdrop.time, backdrop.age)
        property real boxWidth: u[0]
        property real boxHeight: u[1]
        property real r0: u[2]
        property real r1: u[3]
        property real r2: u[4]
        property real r3: u[5]
        property real r4: u[6]
        property real r5: u[7]
        property real r6: u[8]
        property real r7: u[9]
        property real r8: u[10]
        property real intensity: u[11]
        property real glow: u[12]
        property real size: u[13]
        property real edge: u[14]
        property real bevel: u[15]
        property real depth: u[16]
        property real pixel: u[17]
        property real contrast: u[18]
        property real red0r: u[19]
        property real red0g: u[20]
        property real red0b: u[21]
        property real red1r: u[22]
        property real red1g: u[23]
        property real red1b: u[24]
        property real red2r: u[25]
        property real red2g: u[26]
        property real red2b: u[27]
    }
}
