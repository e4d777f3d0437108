import QtQuick
import Kestrand

// The visualizer plate's controls over a dark picture: icon groups (a toggle on, a disabled
// button, the pink favourite), preset name buttons with a long, a right-to-left and an
// HTML-looking name and one open, a text button, the switches lit and unlit, the speed knob at
// each end and in the middle, and the swatch of every analyzer colour scheme.
Rectangle {
    width: 760
    height: 420
    gradient: Gradient {
        GradientStop { position: 0; color: "#1b1030" }
        GradientStop { position: 1; color: "#04101a" }
    }
    Column {
        x: 20
        y: 20
        spacing: 14
        Row {
            spacing: 8
            PlateIcons {
                icons: [
                    { icon: "shuffle", tooltip: "Stay on this preset", onTap: () => {}, on: true },
                    { icon: "chevronLeft", tooltip: "Previous preset" },
                    { icon: "chevronRight", tooltip: "Next preset", onTap: () => {} }
                ]
            }
            PlateIcons {
                icons: [
                    { icon: "starFilled", tooltip: "Remove from favorites", onTap: () => {}, color: PlateLook.favorite },
                    { icon: "eyeOff", tooltip: "Hide this preset", onTap: () => {} }
                ]
            }
            PlateIcons { icons: [{ icon: "star", tooltip: "Add to favorites", onTap: () => {} }] }
            PresetNameButton { label: "Presets"; open: true; onTap: () => {} }
        }
        PresetNameButton {
            label: "Flexi, Martin + Geiss - dedicated to the sherwin maxawow, an unusually long preset name that goes on and on past the plate's widest name button so that it has to end in an ellipsis somewhere well before its end, which it never reaches at all, not even close, because three hundred characters is a lot of text"
            onTap: () => {}
        }
        PresetNameButton { label: "שלום עולם - مرحبا بالعالم (נסיון 2)"; onTap: () => {} }
        PresetNameButton { label: "<b>bold</b> &amp; <i>not</i> <a href='x'>a link</a>"; onTap: () => {} }
        Row {
            spacing: 8
            PlateButton { label: "Add presets"; semanticLabel: "Add MilkDrop presets"; onTap: () => {} }
            LedSwitch { label: "Rotate"; value: true; onChanged: (v) => {} }
            LedSwitch { label: "Mouse"; value: false; onChanged: (v) => {} }
            Repeater {
                model: ["kestrand", "classic", "ice", "ember", "mono", "stealth"]
                AnalyzerColorsSwatch {
                    required property string modelData
                    anchors.verticalCenter: parent.verticalCenter
                    colors: modelData
                }
            }
        }
        Row {
            spacing: 8
            SpeedKnob { value: 0; count: 6; defaultValue: 3 }
            SpeedKnob { value: 3; count: 6; defaultValue: 3 }
            SpeedKnob { value: 5; count: 6; defaultValue: 3 }
            SpeedKnob { value: 0; count: 1; defaultValue: 0 }
        }
    }
}
