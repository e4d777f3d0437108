import QtQuick
import Kestrand

// The grid / list switch of a page header: two segments in a framed track; the active one is
// filled with a bright glyph. A tap on the other calls back with the new choice.
Rectangle {
    id: toggle

    property bool grid: true
    property var choose: null // (bool)

    width: segments.width + 6
    height: 32
    radius: 9
    color: "transparent"
    border.width: 1
    border.color: Fx.line

    Row {
        id: segments
        x: 3
        y: 3
        Repeater {
            model: [{ grid: true, icon: "grid", name: "Grid" }, { grid: false, icon: "list", name: "List" }]
            Rectangle {
                readonly property bool active: toggle.grid === modelData.grid
                objectName: "viewToggle" + modelData.name
                width: 30
                height: 26
                radius: 6
                color: active ? Fx.raisedHigh : "transparent"
                FxIcon {
                    anchors.centerIn: parent
                    width: 15
                    height: 15
                    size: 15
                    icon: modelData.icon
                    color: parent.active ? Fx.text : Fx.dim
                }
                Tap {
                    anchors.fill: parent
                    action: !parent.active && typeof toggle.choose === "function" ? () => toggle.choose(modelData.grid) : null
                }
            }
        }
    }
}
