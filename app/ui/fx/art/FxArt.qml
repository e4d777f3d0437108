import QtQuick
import Qt5Compat.GraphicalEffects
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
        anchors.fill: clipBox
        // One texture for every card of this size, not a blur of its own.
        sourceComponent: CardShadow {
            cornerRadius: art.clipRadius
            offsetY: 6
            blur: 18
            colour: "#47000000"
        }
    }

    Rectangle {
        id: shape
        visible: false
        anchors.fill: parent
        radius: art.clipRadius
        color: "black"
    }

    Item {
        id: clipBox
        anchors.fill: parent
        // Only a picture needs the mask; the placeholder rounds its own corners, so a card that
        // shows none renders no layer of its own.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && art.clipRadius > 0 && picture.status === Image.Ready
        layer.effect: OpacityMask { maskSource: shape }

        Rectangle {
            objectName: "artPlaceholder"
            anchors.fill: parent
            color: Fx.raisedHigh
            radius: clipBox.layer.enabled ? 0 : art.clipRadius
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
