import QtQuick
import Kestrand

// The presets card's All tab grouped by kind: kinds nested by folder with their counts, two of
// them open, compact preset rows under them, the current preset in violet, a hidden one dim, and
// kind names that look like markup, run right to left or go on and on.
Rectangle {
    width: 420
    height: 640
    color: "#101014"
    MilkdropPresetsPanel {
        x: 20
        y: 20
        height: 600
        presets: presetWorld.library({
            presets: ["Space/Aurora.milk", "Space/Deep/Black hole.milk", "Space/Deep/Quasar.milk", "Space/Comet.milk",
                      "Geiss/Wave.milk", "Geiss/Tunnel.milk", "<b>Bold & <i>co/Markup.milk",
                      "שלום עולם - مرحبا/Greeting.milk",
                      "A very long kind name that goes on and on well past the card's edge and further still/Long.milk",
                      "Loose one.milk", "Loose two.milk"],
            byKind: true,
            openKinds: ["Space", "Space/Deep"],
            hidden: ["Space/Comet.milk"],
            current: "Space/Deep/Quasar.milk",
            tab: "all"
        })
    }
}
