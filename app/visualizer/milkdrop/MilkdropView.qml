import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Kestrand

// The Milkdrop visualizer: the plug-in's picture of the library's current preset, played to the
// track's sound. Black with "Loading visualizer…" until the first preset runs, then the picture
// comes in sharp out of a strong blur while the cover fades; a failure shows one sentence instead.
Item {
    id: view
    objectName: "milkdropView"
    clip: true

    property alias presets: model.presets
    property alias autoNext: model.autoNext
    property alias reduceMotion: model.reduceMotion
    property var storeTree: typeof stores !== "undefined" ? stores : null
    property var player: storeTree ? storeTree.reach("PlayerService") : null
    // The host's channels and the plug-ins' textures, as the program gives them.
    property var messenger: typeof channelMessenger !== "undefined" ? channelMessenger : null
    property var textures: typeof pluginTextures !== "undefined" ? pluginTextures : null
    readonly property alias model: model

    MilkdropViewModel {
        id: model
        player: view.player
        messenger: view.messenger
    }

    function relayout() { if (!model.disposed) model.layout(view.width, view.height, Screen.devicePixelRatio) }
    onWidthChanged: Qt.callLater(view.relayout)
    onHeightChanged: Qt.callLater(view.relayout)
    Component.onCompleted: {
        model.start()
        Qt.callLater(view.relayout)
    }
    Component.onDestruction: model.dispose()

    FrameAnimation {
        running: view.visible && model.textureId >= 0
        onTriggered: model.tickMs(elapsedTime * 1000)
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    PluginTextureItem {
        id: picture
        objectName: "milkdropPicture"
        anchors.fill: parent
        registry: view.textures
        textureId: model.textureId
        visible: model.pictureShown && model.blur === 0
    }
    FastBlur {
        objectName: "milkdropBlur"
        anchors.fill: parent
        source: picture
        radius: Math.min(64, model.blur * 2)
        visible: model.pictureShown && model.blur > 0
    }

    Rectangle {
        objectName: "milkdropCover"
        anchors.fill: parent
        color: "black"
        opacity: model.coverOpacity
        visible: model.message === "" && opacity > 0

        Row {
            anchors.centerIn: parent
            spacing: 10
            opacity: model.loadingOpacity
            visible: opacity > 0
            FxSpinner {
                anchors.verticalCenter: parent.verticalCenter
                size: 14
            }
            FxText {
                objectName: "milkdropLoading"
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.derive(Fx.body, 14, Fx.sub)
                text: "Loading visualizer…"
            }
        }
    }

    FxText {
        objectName: "milkdropMessage"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        visible: model.message !== ""
        style: Fx.derive(Fx.body, 14, Fx.sub)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1
        text: model.message
    }
}
