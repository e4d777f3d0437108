import QtQuick
import Kestrand

// A galaxy of stars with a warp, behind the genre map. Each notification of `warp` is a pulse.
// It runs its shader each frame only during the intro and a warp; at rest it shows a still of
// the sky refreshed three times a second.
Item {
    id: backdrop
    property var warp: null // an object with a `pulse` (or `triggered`) signal
    property bool reducedMotion: false
    property bool onStage: true
    property Item page: null

    readonly property Item followed: page ? page : pageOf(backdrop)
    function pageOf(item) {
        for (let at = item ? item.parent : null; at; at = at.parent) {
            if (at.fxEnter !== undefined) return at
        }
        return null
    }
    readonly property bool settled: !followed || followed.fxEnter >= 1
    readonly property real covering: followed && followed.fxCover !== undefined ? followed.fxCover : 0
    readonly property alias skyModel: sky
    readonly property int stills: stillCount
    property int stillCount: 0
    property url stillUrl
    property var held: null // the grab result that owns the still

    GalaxyBackdropState {
        id: sky
        programReady: effect.status === ShaderEffect.Compiled || FxBackdrops.loadedPrograms.indexOf("galaxy") >= 0
        reducedMotion: backdrop.reducedMotion
        onStage: backdrop.onStage
        settled: backdrop.settled
        appVisible: Qt.application.state === Qt.ApplicationActive || Qt.application.state === Qt.ApplicationInactive
        size: Qt.size(backdrop.width, backdrop.height)
        strength: FxBackdrops.uncovered(backdrop.covering)
        onStillWanted: backdrop.renderStill()
    }

    Connections {
        target: backdrop.warp
        ignoreUnknownSignals: true
        function onPulse() { sky.pulse() }
        function onTriggered() { sky.pulse() }
    }

    Connections {
        target: effect
        function onStatusChanged() {
            if (effect.status === ShaderEffect.Error) sky.programFailed(effect.log)
            else if (effect.status === ShaderEffect.Compiled) FxBackdrops.programLoaded("galaxy")
        }
    }

    function renderStill() {
        const ratio = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        const wanted = Qt.size(Math.ceil(width * ratio), Math.ceil(height * ratio))
        const ok = effect.grabToImage(result => {
            backdrop.held = result // the previous still goes with its result
            backdrop.stillUrl = result.url
            backdrop.stillCount++
            sky.stillRendered()
        }, wanted)
        if (!ok) sky.stillFailed("the sky could not be drawn offscreen")
    }

    FrameAnimation {
        running: sky.live
        onTriggered: sky.tick()
    }

    readonly property bool drawing: settled && sky.programReady && !sky.failed && width > 0 && height > 0

    ShaderEffect {
        id: effect
        objectName: "galaxyBackdropShader"
        anchors.fill: parent
        // The shader draws while the sky moves, and offscreen for each still.
        opacity: backdrop.drawing && !sky.showsStill ? 1 : 0
        fragmentShader: "qrc:/shaders/galaxy.frag.qsb"
        readonly property var u: sky.uniforms
        property real boxWidth: u[0]
        property real boxHeight: u[1]
        property real time: u[2]
        property real focalX: u[3]
        property real focalY: u[4]
        property real density: u[5]
        property real glow: u[6]
        property real starSize: u[7]
        property real drift: u[8]
        property real warpMix: u[9]
        property real hueShift: u[10]
        property real depth: u[11]
        property real energy: u[12]
        property real reveal: u[13]
        // Stills are drawn at full strength; the picture takes the covering's strength.
        property real strength: sky.showsStill || sky.resting ? 1 : u[14]
        property real spin: u[15]
        property real layers: u[16]
        property real s0r: u[17]
        property real s0g: u[18]
        property real s0b: u[19]
        property real s1r: u[20]
        property real s1g: u[21]
        property real s1b: u[22]
        property real s2r: u[23]
        property real s2g: u[24]
        property real s2b: u[25]
        property real s3r: u[26]
        property real s3g: u[27]
        property real s3b: u[28]
        property real backR: u[29]
        property real backG: u[30]
        property real backB: u[31]
    }

    Image {
        objectName: "galaxyStill"
        anchors.fill: parent
        visible: backdrop.drawing && sky.showsStill && sky.strength > 0
        opacity: sky.strength
        source: backdrop.stillUrl
        smooth: true
        cache: false
    }
}
