import QtQuick
import Kestrand

// The small animations at rest, the credit links, dashed borders and the scroll shade.
Rectangle {
    width: 760
    height: 360
    color: Fx.base
    Column {
        x: 24
        y: 20
        spacing: 18
        Row {
            spacing: 24
            Column {
                spacing: 6
                FxLabel { label: "Pin" }
                Row {
                    spacing: 12
                    AnimatedPin { pinned: false }
                    AnimatedPin { pinned: true }
                }
            }
            Column {
                spacing: 6
                FxLabel { label: "Now playing" }
                Row {
                    spacing: 12
                    NowPlayingBars { glyphHeight: 10; barWidth: 2 }
                    NowPlayingBars { glyphHeight: 12; barWidth: 2 }
                    NowPlayingBars { glyphHeight: 14; barWidth: 3 }
                    Rectangle {
                        width: 30; height: 22; radius: 4; color: "#5a4a3a"
                        NowPlayingBars { anchors.centerIn: parent; glyphHeight: 14; barWidth: 3; solidColor: "#EDECE6" }
                    }
                }
            }
            Column {
                spacing: 6
                FxLabel { label: "Dashed" }
                Row {
                    spacing: 12
                    Item { width: 110; height: 30; DashedBorder { anchors.fill: parent; color: Fx.line; radius: 999 } }
                    Item { width: 60; height: 30; DashedBorder { anchors.fill: parent; color: Fx.sub; radius: 6 } }
                }
            }
        }
        Column {
            spacing: 6
            FxLabel { label: "Credit links" }
            CreditLinks {
                width: 420
                entries: [{ name: "Orla Vantreck", role: "producer" }, { name: "Imre Solberg" },
                          { name: "<script>alert(1)</script>", role: "mixing" }]
                roleColor: Fx.dim
                action: i => {}
            }
            CreditLinks {
                width: 300
                maxLines: 1
                style: Fx.rowSub
                entries: [{ name: "A".repeat(40) }, { name: "Second name that is cut" }, { name: "Third" }]
            }
        }
        Column {
            spacing: 6
            FxLabel { label: "Scroll shade" }
            Item {
                width: 420
                height: 120
                clip: true
                Rectangle { anchors.fill: parent; color: Fx.panel; radius: 8 }
                ListView {
                    id: list
                    anchors.fill: parent
                    model: 30
                    contentY: 12
                    delegate: FxText { x: 12; height: 28; style: Fx.row; text: "Track " + (index + 1) }
                }
                ScrollShadow { target: list }
            }
        }
    }
}
