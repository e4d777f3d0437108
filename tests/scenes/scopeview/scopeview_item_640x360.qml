import QtQuick
import Kestrand

// A view of the visualizer plug-in drawing a projectM preset to a beat, shown by the texture item
// at the size a view is made at by default; saved once it has shown a second of frames.
Rectangle {
    width: 640
    height: 360
    color: "black"
    property bool settled: picture.framesShown >= 60

    PluginTextureItem {
        id: picture
        anchors.fill: parent
        registry: scopeTextures
        textureId: scopeTextureId
    }
}
