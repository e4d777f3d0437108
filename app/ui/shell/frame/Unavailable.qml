import QtQuick

// The dimmed, inert look of controls that act on sources the library is waiting for: while
// `unavailable` the content fades to 35 % (and to grey with `desaturate`) over 220 ms, and at
// once ignores the pointer, cannot hold the keyboard focus and leaves the accessibility tree.
Item {
    id: root
    property bool unavailable: false
    property bool desaturate: false
    default property alias content: holder.data
    // 0 when available, 1 when fully unavailable.
    property real amount: unavailable ? 1 : 0
    Behavior on amount { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        objectName: "unavailableContent"
        anchors.fill: parent
        opacity: 1 - 0.65 * root.amount
        enabled: !root.unavailable
        Accessible.ignored: root.unavailable
        layer.enabled: root.desaturate && root.amount > 0 && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: ShaderEffect {
            property real saturation: 1 - root.amount
            fragmentShader: "qrc:/shaders/desaturate.frag.qsb"
        }
    }
}
