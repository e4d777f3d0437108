import QtQuick
import Kestrand

// A 14 × 14 sample of an analyzer colour scheme: its four colours from the bottom edge to the top.
Rectangle {
    id: swatch
    objectName: "analyzerColorsSwatch"

    // The scheme's settings name ("kestrand", "classic", "ice", "ember", "mono", "stealth").
    property string colors: "kestrand"
    readonly property var stops: PlateLook.swatchColours(colors)

    implicitWidth: 14
    implicitHeight: 14
    radius: 3
    gradient: Gradient {
        GradientStop { position: 0; color: swatch.stops[3] }
        GradientStop { position: 1 - 0.65; color: swatch.stops[2] }
        GradientStop { position: 1 - 0.32; color: swatch.stops[1] }
        GradientStop { position: 1; color: swatch.stops[0] }
    }
}
