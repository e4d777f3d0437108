import QtQuick
import QtQuick.Controls.Material
import Kestrand

// The question before eight same-titled albums of a Plex server merge: what changes there, six
// album lines (one 300 characters long, one right-to-left) and "· and 2 more".
Rectangle {
    id: scene
    width: 900
    height: 620
    color: Fx.base
    Material.theme: Material.Dark
    property bool settled: false

    FxText { x: 40; y: 30; style: Fx.title; text: "Harbour" }
    MergeAlbumsDialog {
        id: question
        text: "The 8 albums called Harbour become this one, with all their tracks. This changes the library on Den, so Plexamp and other apps show one album too. You can split them again from Plex Web."
        lines: [
            "· Ann Lee · 1999 · 12 tracks",
            "· " + "Maren Holt and the Long Coast Orchestra ".repeat(8).slice(0, 298) + " · 2001 · 1 track",
            "· فرقة الميناء · 2004 · 9 tracks",
            "· <b>Bo</b> · 3 tracks",
            "· No artist",
            "· Cy · 2010",
            "· and 2 more"
        ]
    }
    Timer {
        interval: 1
        running: true
        onTriggered: {
            question.open(scene)
            scene.settled = true
        }
    }
}
