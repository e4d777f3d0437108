import QtQuick
import Kestrand

// The picture of an album, artist, playlist or track: a file, a cover left in an audio file or a
// network address, loaded through the kit's image cache at its decode width, covering the box,
// clipped to a rounded rectangle or a circle, over a neutral placeholder with a glyph while there
// is none, while a network picture loads (fill only) and when it fails. A failure is reported
// after the frame that shows it, on every build that shows it, and the failed entry is dropped so
// a later build tries again.
Item {
    id: art

    property string address: ""
    property real radius: 0
    property string glyph: "disc"
    property bool round: false
    property bool shadow: false
    property var decodeWidth: undefined
    property bool fade: false
    property var failed: null // called when the picture could not be shown

    readonly property string source: FxViews.artSource(address, decodeWidth)
    // A picture on this computer: a file, or a cover left in its audio file.
    readonly property bool isFile: address.startsWith("file:") || address.startsWith("kestrand-cover:")
    readonly property bool showing: picture.status === Image.Ready
    readonly property bool failedNow: address !== "" && picture.status === Image.Error
    readonly property real clipRadius: round ? Math.min(width, height) / 2 : radius

    Loader {
        active: art.shadow && GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: parent
        // One texture for every card of this size, not a blur of its own.
        sourceComponent: CardShadow {
            cornerRadius: art.clipRadius
            offsetY: 6
            blur: 18
            colour: "#47000000"
        }
    }

    Rectangle {
        objectName: "artPlaceholder"
        anchors.fill: parent
        color: Fx.raisedHigh
        radius: art.clipRadius
        opacity: art.showing ? 0 : 1
        Behavior on opacity {
            enabled: art.fade
            NumberAnimation { duration: 1000; easing.type: Easing.OutCubic }
        }
        FxIcon {
            objectName: "artGlyph"
            // A network picture that is still loading shows the fill alone.
            visible: art.address === "" || art.failedNow || (art.isFile && !art.showing)
            // Drawn at the size it shows at (a third of the art), so that a large card's
            // glyph stays sharp (the stroke is in the glyph's own units, so it keeps its weight).
            readonly property real factor: Math.max(0.1, parent.width * 0.32 / 18)
            anchors.centerIn: parent
            width: 18 * factor
            height: 18 * factor
            size: 18 * factor
            icon: art.glyph
            color: Fx.dim
            strokeWidth: 1.75
        }
    }

    Image {
        id: picture
        objectName: "artImage"
        anchors.fill: parent
        // With rounded corners the picture is drawn by the cut below, from this texture.
        visible: !rounded.active
        source: art.source
        // A held picture is read at once; every other one loads off the UI thread.
        asynchronous: !art.source.startsWith("image://fxartheld/")
        cache: false // the kit's own cache holds the pictures
        fillMode: Image.PreserveAspectCrop
        smooth: !art.isFile ? false : true
        opacity: art.showing ? 1 : 0
        Behavior on opacity {
            enabled: art.fade
            NumberAnimation { duration: 150; easing.type: Easing.InCubic }
        }
    }

    // The picture cut to the rounded shape in one pass over its own texture: no picture of its
    // own to keep and no mask to draw, so a card costs a textured square a frame.
    Loader {
        id: rounded
        anchors.fill: parent
        active: GraphicsInfo.api !== GraphicsInfo.Software && art.clipRadius > 0 && art.showing
        sourceComponent: ShaderEffect {
            readonly property real ratio: Screen.devicePixelRatio
            property var source: picture
            property size boxSize: Qt.size(width * ratio, height * ratio)
            property real radius: Math.min(art.clipRadius, width / 2, height / 2) * ratio
            // The centred part of the picture that covers the box (the crop of its fill).
            property rect crop: {
                const shownWidth = Math.max(1, picture.paintedWidth), shownHeight = Math.max(1, picture.paintedHeight)
                const partX = Math.min(1, width / shownWidth), partY = Math.min(1, height / shownHeight)
                return Qt.rect((1 - partX) / 2, (1 - partY) / 2, partX, partY)
            }
            opacity: picture.opacity
            fragmentShader: "qrc:/shaders/rounded_picture.frag.qsb"
        }
    }

    onFailedNowChanged: if (failedNow) reportTimer.restart()
    Component.onCompleted: if (failedNow) reportTimer.restart()
    // After the frame: the failure is told once the placeholder is on screen, never while building.
    Timer {
        id: reportTimer
        interval: 0
        onTriggered: {
            if (!art.failedNow) return
            if (art.decodeWidth !== undefined) FxViews.evictArt(art.address, art.decodeWidth)
            if (typeof art.failed === "function") art.failed()
        }
    }
}
