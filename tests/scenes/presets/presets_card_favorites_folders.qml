import QtQuick
import Kestrand

// The presets card's Favorites tab: the user's folders nested two deep with their counts, a
// closed folder, an empty one without a chevron, loose favourites after the folders, and names
// that look like markup, run right to left or go on and on.
Rectangle {
    width: 420
    height: 640
    color: "#101014"
    MilkdropPresetsPanel {
        x: 20
        y: 20
        height: 600
        presets: presetWorld.library({
            presets: ["Calm.milk", "Storm.milk", "Rain.milk", "Geiss/Wave.milk", "<i>Looks like <b>markup &amp; more.milk",
                      "مرحبا بالعالم.milk", "A preset whose name goes on and on well past the edge of the card.milk",
                      "Drift.milk", "Not a favourite.milk"],
            favorites: ["Calm.milk", "Storm.milk", "Rain.milk", "Geiss/Wave.milk", "<i>Looks like <b>markup &amp; more.milk",
                        "مرحبا بالعالم.milk", "A preset whose name goes on and on well past the edge of the card.milk",
                        "Drift.milk"],
            folders: [
                { name: "Weather", holding: ["Rain.milk"] },
                { name: "Wild weather", parent: "Weather", holding: ["Storm.milk", "Geiss/Wave.milk"] },
                { name: "<b>Folder</b> & more שלום", holding: ["<i>Looks like <b>markup &amp; more.milk"], open: false },
                { name: "Empty for now" }
            ],
            current: "Storm.milk",
            tab: "favorites"
        })
    }
}
