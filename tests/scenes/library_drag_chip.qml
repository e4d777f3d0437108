import QtQuick
import QtQuick.Controls.Material
import Kestrand

// Drag chips as they follow the pointer: three tracks, one track with a long title, an album
// without a title.
Rectangle {
    width: 520
    height: 220
    color: Fx.base
    Material.theme: Material.Dark

    Column {
        x: 30
        y: 30
        spacing: 24
        DragChip { label: "3 tracks" }
        DragChip { label: "A Long Way Down to the River Where the Willows Lean and the Night Comes In" }
        DragChip { label: "Unknown album" }
    }
}
