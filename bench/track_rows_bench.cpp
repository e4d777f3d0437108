// Scrolling a track table of 1,000 rows (format badges, ratings, a playing row, a selected range):
// the time from moving the list until the window has drawn the frame, one frame per step of a
// steady scroll down and back up. Run under X (scripts/with-window-manager) for a real GL window;
// the offscreen platform measures the software renderer instead. Each step is timed twice: with
// rows made afresh for every line that scrolls in, and with rows reused as the library's track
// lists reuse them.
#include "bench/frame_times.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
#include <vector>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

const char* tableQml = R"(
import QtQuick
import QtQuick.Controls.Material
import Kestrand

Rectangle {
    id: table
    width: 1180
    height: 860
    color: Fx.base
    Material.theme: Material.Dark
    property bool reuse: false
    readonly property var columns: ["title", "artist", "album", "format", "rating", "duration"]
    readonly property var formats: [
        { codec: "flac", bitDepth: 24, sampleRate: 96000, bitrate: 2304 },
        { codec: "flac", bitDepth: 16, sampleRate: 44100, bitrate: 912 },
        { codec: "mp3", bitDepth: 16, sampleRate: 44100, bitrate: 320 },
        { codec: "aac", sampleRate: 44100, bitrate: 256 },
        { codec: "opus", sampleRate: 48000, bitrate: 160 }
    ]
    readonly property var titles: ["Harbour Lights", "A Long Way Down to the River Where the Willows Lean",
        "Small Hours", "Glass", "Northern Line", "Paper Moons", "Velvet Static"]
    readonly property var artists: ["Maren Holt", "The Quiet Engines", "Ola & Ines", "Juniper Vale"]
    readonly property var albums: ["Tidewater", "Field Recordings, Vol. 2", "Night Bus"]
    function track(i) {
        const f = formats[i % formats.length]
        const seconds = 125 + (i * 37) % 400
        return {
            id: "t" + i, title: titles[i % titles.length], artistName: artists[i % artists.length],
            albumTitle: albums[i % albums.length], albumBlank: false, codec: f.codec, bitDepth: f.bitDepth,
            sampleRate: f.sampleRate, bitrate: f.bitrate,
            duration: Math.floor(seconds / 60) + ":" + String(seconds % 60).padStart(2, "0")
        }
    }
    TrackHeader {
        id: header
        x: 16
        width: parent.width - 32
        columns: table.columns
        sortColumn: "duration"
        ascending: true
        sort: (c) => {}
        menu: (p, c) => {}
    }
    ListView {
        objectName: "rows"
        x: 16
        y: header.height
        width: parent.width - 32
        height: parent.height - header.height
        clip: true
        reuseItems: table.reuse
        model: 1000
        delegate: TrackRow {
            width: ListView.view.width
            number: index + 1
            track: table.track(index)
            columns: table.columns
            stripe: index % 2 === 0
            playing: index === 3
            selected: index >= 8 && index <= 40
            rating: [0, 10, 7, 4, 0, 3, 8, 1, 6, 9][index % 10]
            play: () => {}
            select: (e, t) => {}
            rate: (r) => {}
            menuButton: Component { FxMenuButton { entries: () => [] } }
            ListView.onPooled: pooled = true
            ListView.onReused: pooled = false
        }
    }
}
)";

void BM_ScrollTrackTable(benchmark::State& state) {
    kstest::QmlScene scene(QString::fromUtf8(tableQml), QSize(1180, 860));
    scene.window().resize(1180, 860);
    scene.root()->setProperty("reuse", state.range(1) != 0);
    state.SetLabel(state.range(1) != 0 ? "rows reused" : "rows made afresh");
    ksbench::scrollFrameByFrame(state, scene, QStringLiteral("rows"));
}

} // namespace

// 40 px a frame is a brisk flick at 60 frames a second; 400 px a frame is a wheel that leaps. The
// second argument is 1 where rows are reused.
BENCHMARK(BM_ScrollTrackTable)->ArgsProduct({{40, 400}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
