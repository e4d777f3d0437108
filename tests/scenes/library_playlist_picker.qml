import QtQuick
import QtQuick.Controls.Material
import Kestrand

// "Add to playlist" open over a page: the label, "New playlist…" and playlists with and
// without covers, a long name and a markup-looking one.
Rectangle {
    id: scene
    width: 900
    height: 620
    color: Fx.base
    Material.theme: Material.Dark
    // Saved once the picker was asked to open (and its opening has ended).
    property bool settled: false

    FxText { x: 40; y: 30; style: Fx.title; text: "Coast" }
    PlaylistPicker {
        id: picker
        label: "Coast — Maren Holt, 12 tracks"
        rows: [
            { name: "Morning run", detail: "1 tracks", picture: "" },
            { name: "A playlist with a name far too long to fit on one line of the picker", detail: "240 tracks", picture: "" },
            { name: "<b>Not bold</b>", detail: "0 tracks", picture: "" },
            { name: "مساء هادئ", detail: "18 tracks", picture: "" }
        ]
    }
    // Opened once the scene is in its window.
    Timer {
        interval: 1
        running: true
        onTriggered: {
            picker.open(scene)
            scene.settled = true
        }
    }
}
