// The visualizer plug-in under Xvfb on llvmpipe, loaded from its library as the host loads it:
// frames announced per second at two sizes, the copy of one frame out of a view as the item
// takes it, the UI thread's cost of one "addPcm" of a turn's samples, and how long "dispose"
// takes. Run under scripts/with-window-manager.
#include "bench/bench_tasks.h"
#include "bench/bench_watch.h"
#include "host/plugin_host.h"
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/method_channel.h"
#include "ks_core/base/texture_registry.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>

namespace {

// The host and the channel are built on the messenger and the texture registry, so those two are
// declared first: members are made in this order and destroyed in reverse.
struct Plugin {
    ks::ChannelMessenger messenger;
    ks::TextureRegistry textures;
    host::PluginHost host{messenger, textures};
    ks::MethodChannel channel{&messenger, QStringLiteral("scopeview"), ks::ChannelMessenger::End::app};

    Plugin() { host.load(QStringLiteral(KS_SCOPEVIEW_PLUGIN)); }

    // Runs the channel's task to its end and hands back the reply, so callers can use each answer
    // at once.
    QVariant call(const QString& method, QVariantMap arguments) {
        auto task = channel.call(method, std::move(arguments));
        return ksbench::runTask(std::move(task));
    }

    // A view of the size showing a preset of the system's projectM data, drawing.
    qint64 drawingView(int width, int height) {
        QFile preset(QStringLiteral("/usr/share/projectM/presets/presets_projectM/Aderrasi - Agitator.milk"));
        preset.open(QIODevice::ReadOnly);
        const qint64 id = call(QStringLiteral("create"), {{"width", width}, {"height", height}}).toLongLong();
        call(QStringLiteral("loadPreset"), {{"id", id}, {"data", preset.readAll()}, {"smooth", false}});
        // An "addPcm" without samples serves as a query here: its reply carries "loaded", which
        // must reach 1, for the one preset asked for above. Sound is fed on every pass, about 16
        // ms apart, while waiting.
        ksbench::runUntil([&] {
            feed(id);
            QThread::msleep(16);
            return call(QStringLiteral("addPcm"), {{"id", id}}).toMap().value("loaded").toLongLong() == 1;
        });
        return id;
    }

    void feed(qint64 id) {
        // Built once, so later feeds do not pay for it: 735 pairs of samples, 1,470 floats, of
        // which the first 100 pairs are 0.8 and -0.8 and the rest silence.
        static const QList<float> turn = [] {
            QList<float> samples;
            for (int i = 0; i < 735; ++i) samples << (i < 100 ? 0.8f : 0.0f) << (i < 100 ? -0.8f : 0.0f);
            return samples;
        }();
        call(QStringLiteral("addPcm"), {{"id", id}, {"samples", QVariant::fromValue(turn)}});
    }
};

void BM_AnnouncedFramesPerSecond(benchmark::State& state) {
    ksbench::application("bench_scopeview");
    Plugin plugin;
    const qint64 id = plugin.drawingView(int(state.range(0)), int(state.range(1)));
    qint64 frames = 0;
    // Only this view's announcements count: the comparison adds 1 for its id and 0 for another.
    QObject::connect(&plugin.textures, &ks::TextureRegistry::frameAvailable, [&](qint64 which) { frames += which == id; });
    for (auto _ : state) {
        frames = 0;
        QElapsedTimer clock;
        clock.start();
        // The condition does the work: each pass feeds one turn and lets pending events run, until
        // three seconds have passed.
        ksbench::runUntil([&] {
            plugin.feed(id);
            QCoreApplication::processEvents();
            return clock.elapsed() >= 3'000;
        });
        // Divides by the time really elapsed, since the last pass can overrun: 180 frames in 3,000
        // ms give 60. A further iteration would overwrite the counter, hence the single one.
        state.counters["announced_fps"] = double(frames) * 1000.0 / double(clock.elapsed());
    }
    plugin.call(QStringLiteral("dispose"), {{"id", id}});
}
BENCHMARK(BM_AnnouncedFramesPerSecond)->Args({640, 360})->Args({1280, 720})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CopyOneFrameAt1280x720(benchmark::State& state) {
    ksbench::application("bench_scopeview");
    Plugin plugin;
    const qint64 id = plugin.drawingView(1280, 720);
    // A snapshot that is not empty shows there is a picture to copy before the timing begins.
    ksbench::runUntil([&] {
        plugin.feed(id);
        return !plugin.call(QStringLiteral("snapshot"), {{"id", id}}).toMap().isEmpty();
    });
    for (auto _ : state) {
        QImage picture;
        plugin.textures.copyFrame(id, 1280, 720, [&](const ks::plugin::PixelBuffer& frame) {
            // The inner QImage only borrows the frame's buffer, with rows of 1280 * 4 = 5,120
            // bytes; the deep copy lets the picture outlive the callback and is part of the
            // measured cost.
            picture = QImage(frame.buffer, int(frame.width), int(frame.height), int(frame.width * 4), QImage::Format_RGBA8888).copy();
        });
        benchmark::DoNotOptimize(picture.constBits());
    }
    plugin.call(QStringLiteral("dispose"), {{"id", id}});
}
BENCHMARK(BM_CopyOneFrameAt1280x720)->Unit(benchmark::kMillisecond);

void BM_AddPcmOfOneTurn(benchmark::State& state) {
    ksbench::application("bench_scopeview");
    Plugin plugin;
    const qint64 id = plugin.drawingView(640, 360);
    // Each feed waits for its reply, so the time covers making the arguments and the channel's
    // round trip as well as the plug-in's own work.
    for (auto _ : state) plugin.feed(id);
    plugin.call(QStringLiteral("dispose"), {{"id", id}});
}
BENCHMARK(BM_AddPcmOfOneTurn)->Unit(benchmark::kMicrosecond);

void BM_DisposeWhileDrawing(benchmark::State& state) {
    ksbench::application("bench_scopeview");
    Plugin plugin;
    for (auto _ : state) {
        // Each iteration disposes of its view, so a new one is made with the clock stopped. The
        // fixed count of five bounds this slow, untimed preparation.
        state.PauseTiming();
        const qint64 id = plugin.drawingView(640, 360);
        state.ResumeTiming();
        plugin.call(QStringLiteral("dispose"), {{"id", id}});
    }
}
BENCHMARK(BM_DisposeWhileDrawing)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
