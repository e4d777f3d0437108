// The queue card over a queue of 5,000 entries from one album (target: it opens within 100 ms):
// the time from making the card until the window has drawn it with its first 25 rows and the
// footer that counts the whole context. "cpu_ms" is the processor time the UI thread used
// meanwhile, "make_ms" the making of the card and "frame_ms" the time to its first frame.
// "BM_QueueCardRefresh" gives the view-model's own rebuild, which runs on every change of the player.
// Run under X (scripts/with-window-manager) for a real GL window; the offscreen platform measures
// the software renderer instead.
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/start/store_tree.h"
#include "app/ui/now_playing/queue/queue_card.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "bench/ready_player.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <memory>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

using namespace std::chrono_literals;

namespace {

constexpr int queueLength = 5000;

struct Queue {
    kstest::FakeBackend source{QStringLiteral("folders"), QStringLiteral("Your folders")};
    app::CombinedBackend combined;
    std::unique_ptr<app::PlayerService> player;
    app::StoreTree tree;

    Queue() {
        combined.setSources(&source, {});
        QList<ks::Track> tracks;
        for (int i = 0; i < queueLength; ++i) {
            ks::Track track;
            track.id = app::CombinedBackend::tag(app::folderTag, QStringLiteral("t%1").arg(i));
            track.title = QStringLiteral("Track %1").arg(i);
            track.albumId = app::CombinedBackend::tag(app::folderTag, QStringLiteral("b%1").arg(i / 10));
            track.albumTitle = QStringLiteral("Album %1").arg(i / 10);
            track.artistName = QStringLiteral("Artist %1").arg(i / 50);
            track.duration = std::chrono::seconds(120 + i % 300);
            tracks.append(track);
        }
        player = std::make_unique<app::PlayerService>(std::make_unique<ksbench::ReadyPlayer>());
        kstest::runTask(player->playContext(&combined, tracks, QStringLiteral("Tidewater"), {}, false), 60s);
        tree.give(QStringLiteral("PlayerService"), player.get());
    }
};

// Made once and kept to the end of the process: the application is gone before statics are.
Queue& queue() {
    static Queue* made = new Queue;
    return *made;
}

bool filled(QQuickItem* card) {
    auto* model = card->property("model").value<app::QueueCardModel*>();
    return model && model->rows()->rowCount() == app::QueueCardModel::firstLimit && model->footerShown();
}

void BM_QueueCardOpen(benchmark::State& state) {
    Queue& q = queue();
    kstest::QmlScene scene{QStringLiteral("import QtQuick\nimport Kestrand\nRectangle { width: 420; height: 900; color: Fx.base }\n"),
                           QSize(420, 900), [&q](QQmlEngine& engine) {
                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), &q.tree);
                           }};
    QQmlComponent component(&scene.engine());
    component.setData("import QtQuick\nimport Kestrand\nQueueCard { width: 400; height: 880 }\n", QUrl());
    scene.waitForFrame();
    double cpuMs = 0, makeMs = 0, frameMs = 0;
    for (auto _ : state) {
        const qint64 cpuBefore = ksbench::threadCpuNs();
        QElapsedTimer clock;
        clock.start();
        auto* card = qobject_cast<QQuickItem*>(component.create(scene.engine().rootContext()));
        if (!card) {
            state.SkipWithError("the queue card could not be made");
            break;
        }
        card->setParentItem(scene.root());
        makeMs += double(clock.nsecsElapsed()) / 1e6;
        scene.waitForFrame();
        const double frame = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(frame / 1e3);
        cpuMs += double(ksbench::threadCpuNs() - cpuBefore) / 1e6;
        frameMs += frame;
        if (!filled(card)) {
            state.SkipWithError("the first frame did not hold the rows");
            delete card;
            break;
        }
        delete card;
        scene.waitForFrame();
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs / runs);
    state.counters["make_ms"] = benchmark::Counter(makeMs / runs);
    state.counters["frame_ms"] = benchmark::Counter(frameMs / runs);
}

void BM_QueueCardRefresh(benchmark::State& state) {
    Queue& q = queue();
    app::QueueCardModel model;
    model.setStores(&q.tree);
    double cpuMs = 0;
    for (auto _ : state) {
        const qint64 cpuBefore = ksbench::threadCpuNs();
        Q_EMIT q.player->changed();
        cpuMs += double(ksbench::threadCpuNs() - cpuBefore) / 1e6;
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs / runs);
    state.counters["upcoming"] = benchmark::Counter(double(model.upcomingCount()));
}

} // namespace

BENCHMARK(BM_QueueCardOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QueueCardRefresh)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
