import QtQuick
import Kestrand

// A slowly moving gradient in an artwork's colours over the panel colour. It shows once the page
// that holds it has finished entering and the palette and the shader are there, rising to
// `strength` over 600 ms, and fades out while another page covers its page. It moves only while it
// draws and can be seen.
Item {
    id: backdrop
    property url uri
    property real strength: 0.62
    property real speed: 0.22
    // The page (an FxPage) it follows; found among the ancestors when not given.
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
    // The shader compiles once it is in the scene; it draws nothing until then.
    readonly property bool showing: settled && palette.hasPalette
    readonly property bool loaded: effect.status === ShaderEffect.Compiled || FxBackdrops.loadedPrograms.indexOf("grainient") >= 0
    readonly property bool drawing: showing && loaded
    property real shown: 0 // rises to 1 once, when the drawing first shows

    ArtBackdropState {
        id: palette
        uri: backdrop.uri
    }

    onDrawingChanged: if (drawing && shown === 0) rise.start()
    Component.onCompleted: if (drawing && shown === 0) rise.start()

    NumberAnimation { id: rise; target: backdrop; property: "shown"; from: 0; to: 1; duration: 600 }

    // The time the gradient has moved for; it stands still while the ticker does.
    property real moved: 0
    // The gradient moves too slowly for more steps than the ticker's to show.
    FxTicker {
        id: ticker
        running: backdrop.drawing && sight.shown
        drawing: backdrop
        onStepped: (seconds) => backdrop.moved += seconds
    }
    OnScreen {
        id: sight
        item: effect
    }

    ShaderEffect {
        id: effect
        objectName: "artBackdropShader"
        onStatusChanged: if (status === ShaderEffect.Compiled) FxBackdrops.programLoaded("grainient")
        anchors.fill: parent
        visible: backdrop.showing && width > 0 && height > 0
        fragmentShader: "qrc:/shaders/grainient.frag.qsb"
        readonly property var u: palette.uniforms(width, height, backdrop.moved * backdrop.speed,
                                                  backdrop.strength * backdrop.shown * FxBackdrops.uncovered(backdrop.covering))
        readonly property bool filled: u.length === 28
        property real boxWidth: filled ? u[0] : 0
        property real boxHeight: filled ? u[1] : 0
        property real time: filled ? u[2] : 0
        property real angle: filled ? u[3] : 0
        property real warp: filled ? u[4] : 0
        property real zoom: filled ? u[5] : 1
        property real grain: filled ? u[6] : 0
        property real softness: filled ? u[7] : 0
        property real strength: filled ? u[8] : 0
        property real backR: filled ? u[9] : 0
        property real backG: filled ? u[10] : 0
        property real backB: filled ? u[11] : 0
        property real colourCount: filled ? u[12] : 2
        property real c0r: filled ? u[13] : 0
        property real c0g: filled ? u[14] : 0
        property real c0b: filled ? u[15] : 0
        property real c1r: filled ? u[16] : 0
        property real c1g: filled ? u[17] : 0
        property real c1b: filled ? u[18] : 0
        property real c2r: filled ? u[19] : 0
        property real c2g: filled ? u[20] : 0
        property real c2b: filled ? u[21] : 0
        property real c3r: filled ? u[22] : 0
        property real c3g: filled ? u[23] : 0
        property real c3b: filled ? u[24] : 0
        property real c4r: filled ? u[25] : 0
        property real c4g: filled ? u[26] : 0
        property real c4b: filled ? u[27] : 0
    }
}
