import QtQuick
import Kestrand

// The type scale, each style with its name, and the codec badge colours.
Rectangle {
    width: 1000
    height: 780
    color: Fx.base
    readonly property var styles: [
        ["pageHero", Fx.pageHero, "Kestrand"],
        ["displayStyle", Fx.displayStyle, "Selected Ambient Works"],
        ["title", Fx.title, "Music for Airports"],
        ["heading", Fx.heading, "Albums you played this week"],
        ["body", Fx.body, "Add the folders where your music lives."],
        ["rowTitle", Fx.rowTitle, "An Ending (Ascent) — Remastered 2019"],
        ["row", Fx.row, "Orla Vantreck, Imre Solberg, Tove Ashdown"],
        ["rowSub", Fx.rowSub, "Apollo: Atmospheres and Soundtracks · 1983"],
        ["cardTitle", Fx.cardTitle, "Ambient 1"],
        ["cardSub", Fx.cardSub, "12 tracks · 48 min"],
        ["label", Fx.label, "RECENTLY ADDED"],
        ["monoStyle", Fx.monoStyle, "24/96  1,411 kbps  03:27  0123456789"],
        ["monoAt(13, 600)", Fx.monoAt(13, Fx.lime, 600), "192 kHz · 32 bit"]
    ]
    Column {
        x: 24
        y: 20
        spacing: 10
        Repeater {
            model: styles
            Row {
                spacing: 16
                FxText { width: 130; style: Fx.rowSub; text: modelData[0]; anchors.verticalCenter: parent.verticalCenter }
                FxText { style: modelData[1]; text: modelData[2]; anchors.verticalCenter: parent.verticalCenter }
            }
        }
        Row {
            spacing: 10
            Repeater {
                model: ["flac", "alac", "wav", "dsf", "mp3", "m4a", "opus", "wv"]
                Rectangle {
                    readonly property var cap: Fx.cap(modelData)
                    width: capText.implicitWidth + 12
                    height: 18
                    radius: 4
                    color: cap.fill
                    Mono { id: capText; anchors.centerIn: parent; text: modelData.toUpperCase(); size: 10; weight: 600; tint: cap.ink }
                }
            }
        }
        Row {
            spacing: 12
            Repeater {
                model: ["flac", "mp3"]
                Rectangle {
                    readonly property var cap: Fx.cap(modelData)
                    width: hi.implicitWidth + 12
                    height: 20
                    radius: 4
                    color: cap.hiResWash
                    Mono { id: hi; anchors.centerIn: parent; text: "24/192 " + modelData; size: 11; weight: 600; tint: cap.hiRes }
                }
            }
        }
    }
}
