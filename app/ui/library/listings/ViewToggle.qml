import QtQuick
import Kestrand

// The grid / list (/ map) switch of a page header: segments of 30 × 26 px in a framed track with
// a 3 px inset; the active one is filled, with a faint shadow and a bright glyph. Grid is active
// with `grid` and not `map`, list with neither, map (only when `chooseMap` is given) with `map`.
// A tap on grid or list calls `choose` with the new choice, one on map calls `chooseMap`. The
// toggle is one Tab stop with the focus ring: Space or Enter turns to the next segment, as a tap
// on it does (after the last, the first).
Rectangle {
    id: toggle

    property bool grid: true
    property bool map: false
    property var choose: null    // (bool grid)
    property var chooseMap: null // ()

    readonly property var segments: {
        const list = [{ name: "Grid", icon: "grid", active: toggle.grid && !toggle.map, tap: () => toggle.pick(true) },
                      { name: "List", icon: "list", active: !toggle.grid && !toggle.map, tap: () => toggle.pick(false) }]
        if (typeof toggle.chooseMap === "function")
            list.push({ name: "Map", icon: "orbit", active: toggle.map, tap: () => toggle.chooseMap() })
        return list
    }
    function pick(grid) {
        if (typeof toggle.choose === "function") toggle.choose(grid)
    }
    function next() {
        const list = toggle.segments
        let at = 0
        while (at < list.length && !list[at].active) ++at
        list[(at + 1) % list.length].tap()
    }

    width: row.width + 6
    height: 32
    radius: 9
    color: "transparent"
    border.width: 1
    border.color: Fx.line

    FxFocusable {
        id: keys
        objectName: "viewToggleKeys"
        anchors.fill: parent
        takesClicks: false
        accessibleName: "View"
        action: () => toggle.next()
    }

    Row {
        id: row
        x: 3
        y: 3
        Repeater {
            model: toggle.segments
            Item {
                id: segment
                required property var modelData
                objectName: "viewToggle" + modelData.name
                readonly property bool active: modelData.active
                width: 30
                height: 26
                Rectangle {
                    visible: segment.active
                    y: 1
                    width: parent.width
                    height: parent.height
                    radius: 6
                    color: "#40000000"
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: segment.active ? Fx.raisedHigh : "transparent"
                }
                FxIcon {
                    anchors.centerIn: parent
                    width: 15
                    height: 15
                    size: 15
                    icon: segment.modelData.icon
                    color: segment.active ? Fx.text : Fx.dim
                }
                Tap {
                    action: segment.active ? null : segment.modelData.tap
                }
            }
        }
    }
    FxFocusRing {
        shown: keys.focused
        radius: toggle.radius
    }
}
