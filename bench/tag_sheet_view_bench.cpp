// The tag sheet's screen over 10,000 tracks in a 1240 × 780 window: from handing the sheet to the
// screen until its first frame is drawn (target: 300 ms of UI-thread work, "thread_cpu_ms"), and
// a steady scroll of its rows frame by frame (target: 16 ms a frame). Run under X
// (scripts/with-window-manager) for a real GL window.
#include "app/core/combined/combined_backend.h"
#include "app/ui/fx/models/edit_target.h"
#include "app/ui/tag_sheet/tag_sheet_view_model.h"
#include "bench/frame_times.h"

#include <QtQml/qqmlextensionplugin.h>

// Both benchmarks build the same in-memory track list, open a session over it and put a view model
// into the "sheet" property of a small QML scene, whose menu row and table stay hidden while that
// property is null. One benchmark swaps a new model in and out of a single scene each round; the
// other binds one model and scrolls its rows. Both take the sheet as ready by the same check on
// row count and first cell. Importing the plugin here lets the scene's "import Kestrand" resolve
// in a static build.
Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

constexpr int trackCount = 10000;

const char* sheetQml = R"(
import QtQuick
import Kestrand
Rectangle {
    width: 1240; height: 780
    color: Fx.base
    property TagSheetViewModel sheet: null
    TagSheetMenuRow { id: bar; width: parent.width; sheet: parent.sheet; visible: parent.sheet !== null }
    TagSheetView {
        y: bar.height; width: parent.width; height: parent.height - bar.height
        sheet: parent.sheet; visible: parent.sheet !== null
    }
}
)";

// Albums of twelve tracks with titles, numbers and files.
QList<app::EditTarget> tracks() {
    QList<app::EditTarget> all;
    all.reserve(trackCount);
    for (int i = 0; i < trackCount; ++i) {
        ks::Track track;
        track.id = QStringLiteral("local:%1").arg(i);
        track.title = QStringLiteral("The Song of Night %1").arg(i);
        // Integer division groups the tracks and the remainder numbers them from 1: i = 25 gives
        // Album 2, track 2. The last album, 833, holds only four tracks (i = 9996 to 9999).
        track.albumTitle = QStringLiteral("Album %1").arg(i / 12);
        track.albumId = QStringLiteral("local:album:%1").arg(i / 12);
        track.mediaKey = QStringLiteral("/music/Album %1/%2.flac").arg(i / 12).arg(i % 12 + 1);
        track.index = i % 12 + 1;
        track.library = {QStringLiteral("L1"), QStringLiteral("Library")};
        all.append(app::EditTarget::ofTrack(track));
    }
    return all;
}

bool rowsShown(kstest::QmlScene& scene) {
    QQuickItem* rows = scene.item(QStringLiteral("tagSheetRows"));
    // The count can be right before any row is built, so the first row's title cell must exist
    // too.
    return rows && rows->property("count").toInt() == trackCount && scene.item(QStringLiteral("tagSheetCell_0_title"));
}

void BM_ShowTagSheetFirstFrame(benchmark::State& state) {
    app::CombinedBackend library;
    const QList<app::EditTarget> all = tracks();
    kstest::QmlScene scene(QString::fromUtf8(sheetQml), QSize(1240, 780));
    // Draws the empty window first, so that its setup is not charged to the first round.
    scene.waitForFrame();
    std::vector<double> cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        const qint64 cpuStart = ksbench::threadCpuNs();
        timer.start();
        const auto session = app::TagSheetSession::open(library, {}, all, QStringLiteral("Bench"));
        app::TagSheetViewModel sheet(session, false, {});
        scene.root()->setProperty("sheet", QVariant::fromValue<QObject*>(&sheet));
        // The frame is awaited only once the rows exist; an earlier frame could still show an
        // empty table.
        if (!kstest::runUntil([&] { return rowsShown(scene); }, std::chrono::seconds(20)) || !scene.waitForFrame()) {
            state.SkipWithError("the sheet was not drawn");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        cpu.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
        // The model dies at the end of this loop body while the scene lives on, so it is detached
        // first. The time is already recorded, and the extra frame lets the next round start from
        // a hidden sheet.
        scene.root()->setProperty("sheet", QVariant::fromValue<QObject*>(nullptr));
        scene.waitForFrame();
    }
    if (!cpu.empty()) state.counters["thread_cpu_ms"] = ksbench::percentile(cpu, 0.5);
}
BENCHMARK(BM_ShowTagSheetFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScrollTagSheet(benchmark::State& state) {
    app::CombinedBackend library;
    const auto session = app::TagSheetSession::open(library, {}, tracks(), QStringLiteral("Bench"));
    app::TagSheetViewModel sheet(session, false, {});
    // Declared after the model, so the scene is destroyed first and needs no detaching.
    kstest::QmlScene scene(QString::fromUtf8(sheetQml), QSize(1240, 780));
    scene.root()->setProperty("sheet", QVariant::fromValue<QObject*>(&sheet));
    if (!kstest::runUntil([&] { return rowsShown(scene); }, std::chrono::seconds(20))) {
        state.SkipWithError("the sheet was not drawn");
        return;
    }
    ksbench::scrollFrameByFrame(state, scene, QStringLiteral("tagSheetRows"));
}
BENCHMARK(BM_ScrollTagSheet)->Arg(38)->Arg(700)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
