import QtQuick
import Kestrand

// Greys out a control that does nothing while a speaker plays, and makes it inert for as long as
// one plays; with `note`, the line "Not used on a speaker." stands under it meanwhile.
Item {
    id: wrapper

    property QtObject castController: null
    property bool note: false
    default property alias content: inner.content
    readonly property bool onSpeaker: speaker.onSpeaker

    implicitWidth: Math.max(inner.implicitWidth, noteLine.visible ? noteLine.implicitWidth : 0)
    implicitHeight: inner.implicitHeight + (noteLine.visible ? 4 + noteLine.implicitHeight : 0)

    SpeakerState {
        id: speaker
        controller: wrapper.castController
    }

    Unavailable {
        id: inner
        objectName: "notOnSpeaker"
        width: wrapper.width
        height: implicitHeight
        unavailable: wrapper.onSpeaker
        desaturate: true
    }

    FxText {
        id: noteLine
        objectName: "notOnSpeakerNote"
        visible: wrapper.note && wrapper.onSpeaker
        y: inner.height + 4
        style: Fx.derive(Fx.small, 12, Fx.dim)
        text: "Not used on a speaker."
    }
}
