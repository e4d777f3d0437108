import QtQuick
import Kestrand

// The product's lockup, the wave mark and the wordmark, animated once: the wave sweeps in and
// settles while the letters arrive one after another. `onDone` runs once when it ends.
// mode: 0 the intro (ends on the complete lockup), 1 a short draw-in, 2 a long run whose wave leaves.
Item {
    id: lock
    property int layout: 0 // horizontal
    property int mode: 0
    property real drawHeight: 84
    property var onDone: null
    readonly property alias canvas: canvas

    implicitHeight: drawHeight
    implicitWidth: drawHeight * 393.931 / 54.6
    width: implicitWidth
    height: implicitHeight

    Accessible.role: Accessible.Graphic
    Accessible.name: "Kestrand"

    KsLockCanvas {
        id: canvas
        objectName: "ksLockCanvas"
        anchors.fill: parent
        mode: lock.mode
        layout: lock.layout
        onDone: if (typeof lock.onDone === "function") lock.onDone()
    }
}
