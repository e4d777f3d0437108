import QtQuick
import Kestrand

// The presets card's Favorites tab before anything is starred: its message in the list's place,
// and the button that adds a folder beside the search.
Rectangle {
    width: 420
    height: 480
    color: "#101014"
    MilkdropPresetsPanel {
        x: 20
        y: 20
        height: 440
        presets: presetWorld.library({ presets: ["Calm.milk", "Storm.milk"], tab: "favorites" })
    }
}
