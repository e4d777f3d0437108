import QtQuick
import QtQuick.Controls.Material
import Kestrand

// A track table: the header sorted by duration, 30 rows with format badges of every tier, ratings,
// a playing row, a paused one, a turned-off one, a selected range and a hovered row.
Rectangle {
    id: table
    width: 1180
    height: 1540
    color: Fx.base
    Material.theme: Material.Dark
    // The playing row's bars move for ever.
    readonly property bool endless: true

    readonly property var columns: ["title", "artist", "album", "format", "rating", "duration"]
    readonly property var formats: [
        { codec: "flac", bitDepth: 24, sampleRate: 96000, bitrate: 2304 },
        { codec: "flac", bitDepth: 16, sampleRate: 44100, bitrate: 912 },
        { codec: "mp3", bitDepth: 16, sampleRate: 44100, bitrate: 320 },
        { codec: "alac", bitDepth: 24, sampleRate: 192000 },
        { codec: "aac", sampleRate: 44100, bitrate: 256 },
        { codec: "opus", sampleRate: 48000, bitrate: 160 },
        { codec: "wav", bitDepth: 16, sampleRate: 48000 },
        { codec: "dsf", bitDepth: 1, sampleRate: 2822400 }
    ]
    readonly property var titles: ["Harbour Lights", "A Long Way Down to the River Where the Willows Lean",
        "Small Hours", "Glass", "<i>Not italic</i> & plain", "Northern Line", "Paper Moons", "Velvet Static"]
    readonly property var artists: ["Maren Holt", "The Quiet Engines", "Ola & Ines", "Juniper Vale"]
    readonly property var albums: ["Tidewater", "Field Recordings, Vol. 2", "   ", "Night Bus"]

    function track(i) {
        const f = formats[i % formats.length]
        const seconds = 125 + i * 37 + (i === 7 ? 3600 : 0)
        const minutes = Math.floor(seconds / 60) % 60
        const hours = Math.floor(seconds / 3600)
        const s = String(seconds % 60).padStart(2, "0")
        const album = albums[i % albums.length]
        return {
            id: "t" + i, title: titles[i % titles.length], artistName: artists[i % artists.length],
            albumTitle: album, albumBlank: album.trim() === "", codec: f.codec, bitDepth: f.bitDepth,
            sampleRate: f.sampleRate, bitrate: f.bitrate,
            duration: hours > 0 ? hours + ":" + String(minutes).padStart(2, "0") + ":" + s : minutes + ":" + s
        }
    }

    Column {
        x: 16
        y: 12
        width: table.width - 32
        TrackHeader {
            width: parent.width
            columns: table.columns
            sortColumn: "duration"
            ascending: true
            sort: (c) => {}
            menu: (p, c) => {}
        }
        Repeater {
            model: 30
            TrackRow {
                width: parent.width
                number: index + 1
                track: table.track(index)
                columns: table.columns
                stripe: index % 2 === 0
                playing: index === 3
                current: index === 17
                off: index === 21
                selected: index >= 8 && index <= 12
                previewHover: index === 25
                rating: [0, 10, 7, 4, 0, 3, 8, 1, 6, 9][index % 10]
                play: () => {}
                select: (e, t) => {}
                rate: (r) => {}
                menuButton: Component { FxMenuButton { entries: () => [] } }
            }
        }
    }
}
