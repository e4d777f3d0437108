// Scrolling a grid of 500 album cards (pictures from files, credit lines, turned-off cards, the
// hover layer on one card): the time from moving the grid until the window has drawn the frame,
// one frame per step of a steady scroll down and back up. Run under X (scripts/with-window-manager)
// for a real GL window; the offscreen platform measures the software renderer instead.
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

const char* gridQml = R"(
import QtQuick
import QtQuick.Controls.Material
import Kestrand

Rectangle {
    width: 1180
    height: 860
    color: Fx.base
    Material.theme: Material.Dark
    readonly property var titles: ["Tidewater", "Field Recordings, Vol. 2", "Night Bus", "Paper Moons",
        "A Long Way Down to the River Where the Willows Lean", "Glass", "Velvet Static"]
    readonly property var artists: ["Maren Holt", "The Quiet Engines", "Ola & Ines", "Juniper Vale"]
    readonly property var albums: {
        const list = []
        for (let i = 0; i < 500; ++i) {
            const a = { id: "f~al" + i, title: titles[i % titles.length], artistName: artists[i % artists.length],
                        year: 1970 + i % 50, library: { id: "f~1", name: "Main" } }
            if (i % 3 === 0) a.artists = [{ name: artists[i % artists.length], id: "f~ar" + (i % 4) }]
            list.push(a)
        }
        return list
    }
    AlbumGrid {
        objectName: "grid"
        anchors.fill: parent
        albums: parent.albums
        showArtist: true
        cardWidth: 168
        openAlbum: (a) => {}
        playAlbum: (a) => {}
        albumMenu: (a, p) => {}
        openArtist: (r, i) => {}
        offOf: (a) => a.id.endsWith("7")
        addressOf: (a) => ""
    }
}
)";

void BM_ScrollAlbumGrid(benchmark::State& state) {
    kstest::QmlScene scene(QString::fromUtf8(gridQml), QSize(1180, 860));
    scene.window().resize(1180, 860);
    ksbench::scrollFrameByFrame(state, scene, QStringLiteral("cardGridView"));
}

} // namespace

// 40 px a frame is a brisk flick at 60 frames a second; 400 px a frame is a wheel that leaps.
BENCHMARK(BM_ScrollAlbumGrid)->Arg(40)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
