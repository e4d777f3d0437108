import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The backdrop of a modal route: everything behind is blurred (sigma 6) and tinted with
// `surface` at 20 %; it ignores the pointer. Without a GPU (the software renderer) the blur is
// left out and the tint alone shows.
Item {
    id: barrier

    property Item behind: null // what is blurred: the window's content
    property color tint: Qt.rgba(Fx.surface.r, Fx.surface.g, Fx.surface.b, 0.2)
    readonly property bool blurs: GraphicsInfo.api !== GraphicsInfo.Software && behind !== null

    enabled: false

    ShaderEffectSource {
        id: snapshot
        anchors.fill: parent
        visible: false
        live: true
        sourceItem: barrier.blurs ? barrier.behind : null
        sourceRect: barrier.blurs ? barrier.mapToItem(barrier.behind, 0, 0, barrier.width, barrier.height)
                                  : Qt.rect(0, 0, 0, 0)
    }
    Loader {
        anchors.fill: parent
        active: barrier.blurs
        sourceComponent: GaussianBlur {
            source: snapshot
            radius: 18 // three sigmas
            samples: 37
            deviation: 6
        }
    }
    Rectangle {
        objectName: "frostTint"
        anchors.fill: parent
        color: barrier.tint
    }
}
