import QtQuick
import QtQuick.Controls.Material
import Kestrand

// An open context menu with a heading, icons, key caps, a checked line, a destructive line, a
// disabled one and the "Add to playlist" flyout open beside it.
Rectangle {
    id: scene
    width: 900
    height: 620
    color: Fx.base
    Material.theme: Material.Dark
    // Saved once the flyout was asked to open (and its opening has ended).
    property bool settled: false

    FxText {
        x: 40
        y: 30
        style: Fx.title
        text: "Right-clicked a track"
    }
    Rectangle {
        id: anchor
        x: 40
        y: 80
        width: 300
        height: 48
        radius: 8
        color: Fx.raised
        border.color: Fx.line
        FxText {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.rowTitle
            text: "Harbour Lights"
        }
    }

    function entries() {
        return [
            { header: true, label: "Harbour Lights", icon: "music" },
            { label: "Play next", icon: "listStart", shortcut: "Ctrl+Shift+N", onTap: () => {} },
            { label: "Add to queue", icon: "listEnd", shortcut: "Q", onTap: () => {} },
            { label: "Add to playlist", icon: "listPlus", submenu: () => [
                { label: "New playlist…", icon: "plus", onTap: () => {} },
                { divider: true, label: "" },
                { label: "Late night drives", leading: radioOff, onTap: () => {} },
                { label: "Sunday morning", leading: radioOn, checked: true, onTap: () => {} },
                { label: "Workout", leading: radioOff, onTap: () => {} } ] },
            { divider: true, label: "" },
            { label: "Edit tags", icon: "pencil", shortcut: "E", onTap: () => {} },
            { label: "Rating", icon: "star", shortcut: "L", trailing: stars, onTap: () => {} },
            { label: "Show in folder", icon: "folderOpen", muted: true, onTap: () => {} },
            { label: "Not on this source", icon: "cloud" },
            { divider: true, label: "" },
            { label: "Delete file", icon: "trash", destructive: true, shortcut: "Del", onTap: () => {} }
        ]
    }
    Component { id: radioOn; FxMenuRadio { on: true } }
    Component { id: radioOff; FxMenuRadio { on: false } }
    Component { id: stars; StarRating { value: 7; size: 11; gap: 1 } }

    Timer {
        interval: 20
        running: true
        onTriggered: {
            const menu = FxMenuHost.show(anchor, Qt.point(60, 112), scene.entries())
            flyoutTimer.menu = menu
            flyoutTimer.start()
        }
    }
    Timer {
        id: flyoutTimer
        property var menu: null
        interval: 60
        onTriggered: {
            if (menu) menu.openFlyoutLabelled("Add to playlist")
            scene.settled = true
        }
    }
}
