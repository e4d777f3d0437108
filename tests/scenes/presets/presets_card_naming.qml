import QtQuick
import Kestrand

// The presets card's Favorites tab just after "Add folder": the new folder's row holds the name
// box with its default name selected.
Rectangle {
    width: 420
    height: 480
    color: "#101014"
    MilkdropPresetsPanel {
        id: card
        x: 20
        y: 20
        height: 440
        presets: presetWorld.library({
            presets: ["Calm.milk", "Storm.milk", "Rain.milk"],
            favorites: ["Calm.milk", "Storm.milk", "Rain.milk"],
            folders: [{ name: "Weather", holding: ["Rain.milk", "Storm.milk"] }],
            tab: "favorites"
        })
        Component.onCompleted: card.model.addFolder()
    }
}
