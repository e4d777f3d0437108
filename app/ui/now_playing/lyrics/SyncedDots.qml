import QtQuick
import Kestrand

// A pause in synced lyrics: three dots that fill one after the other as the pause goes by.
Item {
    id: dots

    property real progress: 0

    implicitHeight: 40
    Accessible.ignored: true

    readonly property color dim: Qt.rgba(Fx.text.r, Fx.text.g, Fx.text.b, 0.22)

    function blend(share) {
        const t = Math.max(0, Math.min(1, share))
        return Qt.rgba(dim.r + (Fx.text.r - dim.r) * t, dim.g + (Fx.text.g - dim.g) * t,
                       dim.b + (Fx.text.b - dim.b) * t, dim.a + (Fx.text.a - dim.a) * t)
    }

    Repeater {
        model: 3
        Rectangle {
            objectName: "pauseDot"
            x: 13.5 + index * 18
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: dots.blend(dots.progress * 3 - index)
        }
    }
}
