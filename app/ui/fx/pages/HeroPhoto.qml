import QtQuick
import Kestrand

// The wide photo across a hero: covering its box (aligned a little above the centre), fading in
// over 400 ms unless the picture cache already had it, dimmed by how far its brightness lies from
// the panel's, with a panel-coloured shade from the left. `ready` runs once the fade is complete.
// A new address keeps the last picture until the new one is there.
Item {
    id: photo
    property url uri
    property var ready: null

    readonly property var decodeWidth: FxViews.decodeWidthFor(width, Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    readonly property string wanted: uri.toString() === "" || decodeWidth === undefined ? "" : FxViews.artSource(uri.toString(), decodeWidth)
    property real light: -1
    property int front: 0 // which of the two pictures shows
    property bool held: false
    property real fade: 0
    readonly property real dim: FxHero.dimFor(light < 0 ? 0 : light)

    function refreshLight() {
        light = FxHero.lightOf(uri)
        if (light < 0) FxHero.measure(uri)
    }
    onUriChanged: refreshLight()
    Component.onCompleted: refreshLight()
    Connections {
        target: FxHero
        function onLightMeasured(measured) { if (measured.toString() === photo.uri.toString()) photo.light = FxHero.lightOf(photo.uri) }
    }

    property bool fromCache: false
    onWantedChanged: {
        if (wanted === "") return
        fromCache = FxHero.isCached(uri, decodeWidth)
        const next = held ? 1 - front : front
        const target = next === 0 ? first : second
        target.source = wanted
    }

    function arrived(index) {
        front = index
        if (held) return
        held = true
        if (fromCache) {
            fade = 1
            finished()
        } else {
            fadeIn.start()
        }
    }
    // A failed picture shows nothing new; its entry is dropped after the frame so a later try loads again.
    function failedNow() {
        const address = uri.toString()
        const width = decodeWidth
        Qt.callLater(() => FxViews.evictArt(address, width))
    }
    function finished() {
        Qt.callLater(() => { if (typeof photo.ready === "function") photo.ready() })
    }
    NumberAnimation {
        id: fadeIn
        target: photo
        property: "fade"
        from: 0
        to: 1
        duration: 400
        easing.type: Easing.OutCubic
        onFinished: photo.finished()
    }

    Item {
        id: layerBox
        objectName: "heroPhotoLayer"
        anchors.fill: parent
        visible: photo.held
        opacity: photo.fade
        clip: true
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software

        Image {
            id: first
            objectName: "heroPhotoImage"
            visible: photo.front === 0
            asynchronous: true
            cache: false
            readonly property real cover: implicitWidth > 0 && implicitHeight > 0
                ? Math.max(photo.width / implicitWidth, photo.height / implicitHeight) : 1
            width: implicitWidth * cover
            height: implicitHeight * cover
            // Aligned at (0, -0.3): centred across, 35 % of the overflow above.
            x: (photo.width - width) / 2
            y: (photo.height - height) * 0.35
            onStatusChanged: if (status === Image.Ready) photo.arrived(0); else if (status === Image.Error) photo.failedNow()
        }
        Image {
            id: second
            visible: photo.front === 1
            asynchronous: true
            cache: false
            readonly property real cover: implicitWidth > 0 && implicitHeight > 0
                ? Math.max(photo.width / implicitWidth, photo.height / implicitHeight) : 1
            width: implicitWidth * cover
            height: implicitHeight * cover
            x: (photo.width - width) / 2
            y: (photo.height - height) * 0.35
            onStatusChanged: if (status === Image.Ready) photo.arrived(1); else if (status === Image.Error) photo.failedNow()
        }
        Rectangle {
            objectName: "heroPhotoDim"
            anchors.fill: parent
            color: Fx.panel
            opacity: photo.dim
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 250 } }
        }
        FadeStrip {
            anchors.fill: parent
            horizontal: true
            colour: Fx.panel
            stops: [{ position: 0, alpha: 0.72 }, { position: 0.3, alpha: 0.5 }, { position: 0.65, alpha: 0 }]
        }
    }
}
