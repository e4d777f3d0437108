import QtQuick
import QtQuick.Controls.Material
import Kestrand

// The question before twelve files are deleted from the folders and a server: eight lines (a
// 300-character title, a right-to-left one and a markup-looking one among them), "and 4 more",
// and where they go.
Rectangle {
    id: scene
    width: 900
    height: 620
    color: Fx.base
    Material.theme: Material.Dark
    property bool settled: false

    FxText { x: 40; y: 30; style: Fx.title; text: "Tidewater" }
    DeleteFilesDialog {
        id: question
        title: "Delete 12 files?"
        lines: [
            "Harbour Lights · 01 Harbour Lights.flac",
            "A Long Way Down to the River Where the Willows Lean, ".repeat(6).slice(0, 299) + " · " + "long-name-".repeat(12) + ".mp3",
            "مساء هادئ على الشاطئ · 03 مساء.ogg",
            "<b>Not bold</b> &amp; <i>not italic</i> · 04.m4a",
            "Low Tide",
            "Salt · 06 Salt.flac",
            "Gulls · 07 Gulls.flac",
            "Breakwater · 08 Breakwater.flac"
        ]
        more: "and 4 more"
        where: "They go to the Trash, or from the server, for every device."
        confirmLabel: "Delete 12 files"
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
