import QtQuick
import Kestrand

// Warms the artwork and galaxy backdrops' shaders up before their first real frame: each call
// draws one 64 x 64 frame offscreen, turns it into an image and releases everything, then calls
// `done` with an empty text, or with the error when the frame could not be drawn (for the caller
// to log). Place it anywhere in the window.
Item {
    id: warm
    // Out of sight: the frames are drawn only into their offscreen pictures.
    width: 64
    height: 64
    opacity: 0
    enabled: false

    function art(done) { run(artFrame, "grainient", done) }
    function galaxy(done) { run(skyFrame, "galaxy", done) }

    function run(component, program, done) {
        const frame = component.createObject(warm)
        if (!frame) {
            done("the warm-up frame could not be made")
            return
        }
        const finish = error => {
            frame.destroy()
            done(error)
        }
        const grab = () => {
            if (frame.status === ShaderEffect.Error) {
                finish(frame.log || "the shader could not be loaded")
                return
            }
            if (frame.status === ShaderEffect.Compiled) FxBackdrops.programLoaded(program)
            else if (FxBackdrops.loadedPrograms.indexOf(program) < 0) return
            frame.statusChanged.disconnect(grab)
            if (!frame.grabToImage(result => finish(result.image ? "" : "the warm-up frame gave no image"), Qt.size(64, 64)))
                finish("the warm-up frame could not be drawn offscreen")
        }
        frame.statusChanged.connect(grab)
        // After the frame is in the scene, so that its program loads when it is new.
        Qt.callLater(grab)
    }

    Component {
        id: artFrame
        ShaderEffect {
            width: 64
            height: 64
            fragmentShader: "qrc:/shaders/grainient.frag.qsb"
            readonly property var u: FxBackdrops.warmArtUniforms(64, 64)
            property real boxWidth: u[0]
            property real boxHeight: u[1]
            property real time: u[2]
            property real angle: u[3]
            property real warp: u[4]
            property real zoom: u[5]
            property real grain: u[6]
            property real softness: u[7]
            property real strength: u[8]
            property real backR: u[9]
            property real backG: u[10]
            property real backB: u[11]
            property real colourCount: u[12]
            property real c0r: u[13]
            property real c0g: u[14]
            property real c0b: u[15]
            property real c1r: u[16]
            property real c1g: u[17]
            property real c1b: u[18]
            property real c2r: u[19]
            property real c2g: u[20]
            property real c2b: u[21]
            property real c3r: u[22]
            property real c3g: u[23]
            property real c3b: u[24]
            property real c4r: u[25]
            property real c4g: u[26]
            property real c4b: u[27]
        }
    }

    Component {
        id: skyFrame
        ShaderEffect {
            width: 64
            height: 64
            fragmentShader: "qrc:/shaders/galaxy.frag.qsb"
            readonly property var u: FxBackdrops.warmSkyUniforms(64, 64)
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
            property real strength: u[14]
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
    }
}
