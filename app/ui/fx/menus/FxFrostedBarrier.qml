import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The backdrop of a modal route: everything behind is blurred (sigma 6) and tinted with
// `surface` at 20 %; it ignores the pointer. Without a GPU (the software renderer) the blur is
// left out and the tint alone shows. The blur is of a still picture of the window's content,
// taken as the route opens and again when the window is resized, and without the layer the route
// lies in: the backdrop costs a frame only when it is taken, not every frame.
Item {
    id: barrier

    property Item behind: null // what is blurred: the window's content
    property color tint: Qt.rgba(Fx.surface.r, Fx.surface.g, Fx.surface.b, 0.2)
    readonly property bool blurs: GraphicsInfo.api !== GraphicsInfo.Software && behind !== null && !overAnotherRoute
    // A route opened over another (a dialog over the settings) tints alone: its picture, taken
    // without the overlay, would hide the dialog beneath, which has a frosted backdrop of its own.
    readonly property bool overAnotherRoute: {
        if (!behind) return false
        let route = barrier
        while (route && route.parent && route.parent.parent !== behind) route = route.parent
        const layer = route ? route.parent : null
        if (!layer) return false
        for (let i = 0; i < layer.children.length; ++i) {
            const child = layer.children[i]
            if (child === route) return false
            if (child.visible && child.ownsKeyboard === true) return true
        }
        return false
    }
    // What of `behind` the picture is taken of: its one other shown child beside the layer that
    // holds the barrier (the main window's content beside the overlay), else all of it.
    readonly property Item pictured: {
        if (!behind) return null
        let own = barrier
        while (own && own.parent !== behind) own = own.parent
        const others = []
        for (let i = 0; i < behind.children.length; ++i) {
            const child = behind.children[i]
            if (child !== own && child.visible) others.push(child)
        }
        return others.length === 1 ? others[0] : behind
    }

    enabled: false

    ShaderEffectSource {
        id: snapshot
        anchors.fill: parent
        visible: false
        live: false
        sourceItem: barrier.blurs ? barrier.pictured : null
        sourceRect: barrier.blurs && barrier.pictured
                    ? barrier.mapToItem(barrier.pictured, 0, 0, barrier.width, barrier.height)
                    : Qt.rect(0, 0, 0, 0)
        onSourceRectChanged: scheduleUpdate()
    }
    Rectangle {
        // The window's clear colour, which shows through the picture where nothing is drawn.
        anchors.fill: parent
        visible: barrier.blurs
        color: barrier.Window.window ? barrier.Window.window.color : Fx.base
    }
    Loader {
        anchors.fill: parent
        active: barrier.blurs
        sourceComponent: GaussianBlur {
            source: snapshot
            radius: 18 // three sigmas
            samples: 37
            deviation: 6
            cached: true
        }
    }
    Rectangle {
        objectName: "frostTint"
        anchors.fill: parent
        color: barrier.tint
    }
}
