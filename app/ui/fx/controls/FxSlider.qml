import QtQuick
import QtQuick.Controls.Material
import Kestrand

// The material slider in the kit's colours: the active track and the thumb in `color`, the rest
// of the track raisedHigh. Its value indicator may draw above the neighbours (no clipping).
Slider {
    id: slider
    property color color: Fx.text
    property var changeAction: null
    property var changeEndAction: null
    z: 1
    clip: false
    Material.accent: color
    Material.foreground: Fx.text
    onMoved: if (typeof changeAction === "function") changeAction(value)
    onPressedChanged: if (!pressed && typeof changeEndAction === "function") changeEndAction(value)
}
