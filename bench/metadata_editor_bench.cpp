// The metadata editor's pictures and file-name hints: the UI thread's longest stall while a
// 6000 × 4000 WebP picture is normalised (decoded and encoded as JPEG on a worker; the target is
// 16 ms), and the time `FileHints::of` takes a path over 100,000 paths (the target is 10 µs).
#include "app/ui/info/artwork_bytes.h"
#include "app/ui/info/file_hints.h"
#include "bench/bench_watch.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The gradient covers every pixel, which matters because a new QImage starts with undefined
// contents. The painter ends before the picture is encoded. Without a WebP plugin the write fails
// and the bytes stay empty, which the caller takes as its sign to skip.
QByteArray largeWebp() {
    QImage picture(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient wash(0, 0, 6000, 4000);
    wash.setColorAt(0, QColor(20, 60, 120));
    wash.setColorAt(1, QColor(220, 140, 40));
    painter.fillRect(picture.rect(), wash);
    painter.end();
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "webp");
    writer.setQuality(80);
    writer.write(picture);
    return bytes;
}

// The picture is encoded once, outside the timed loop. The time reported per iteration is that of
// the whole conversion; the figure to hold against the 16 ms target is max_gap_ms.
void BM_NormaliseLargeWebp(benchmark::State& state) {
    ksbench::application("bench_metadata_editor");
    const QByteArray webp = largeWebp();
    if (webp.isEmpty()) {
        state.SkipWithError("no WebP writer here");
        return;
    }
    ksbench::RunFigures figures;
    for (auto _ : state) {
        bool jpeg = false;
        // A QCoro task starts at once, so whatever artworkBytes does before it first suspends runs
        // on the calling thread and counts towards the stall. The lambda writes to jpeg by
        // reference; it stays false if the conversion never finishes.
        const auto normalise = [&]() -> QCoro::Task<void> {
            QCoro::Task<QByteArray> converting = app::artworkBytes(webp);
            jpeg = app::ArtworkBytes::isJpeg(co_await std::move(converting));
        };
        const ksbench::Watched watched = ksbench::runWatched(normalise, 120s);
        state.SetIterationTime(double(watched.callNs) / 1e9);
        if (!watched.done || !jpeg) state.SkipWithError("the picture was not normalised");
        figures.worst("max_gap_ms", double(watched.maxGapNs) / 1e6);
        figures.worst("max_busy_ms", double(watched.maxBusyNs) / 1e6);
    }
    figures.report(state);
}
BENCHMARK(BM_NormaliseLargeWebp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FileHintsOf(benchmark::State& state) {
    QStringList paths;
    const int count = int(state.range(0));
    paths.reserve(count);
    // Even entries are Unix paths, odd ones Windows paths: 0 gives "/music/Artist 0/1990 - Album
    // (1910)/CD1/01 - Song 0.flac", 1 gives "D:\Music\Artist 1\Album 1\2. Song.mp3".
    for (int i = 0; i < count; ++i)
        paths.append(i % 2 == 0 ? QStringLiteral("/music/Artist %1/%2 - Album (19%3)/CD%4/%5 - Song %1.flac")
                                      .arg(i % 700).arg(1990 + i % 30).arg(i % 90 + 10).arg(i % 3 + 1).arg(i % 20 + 1, 2, 10, QLatin1Char('0'))
                                : QStringLiteral("D:\\Music\\Artist %1\\Album %2\\%3. Song.mp3").arg(i % 700).arg(i % 50).arg(i % 20 + 1));
    for (auto _ : state) {
        qint64 found = 0;
        // Summing the track numbers, with 0 where none is found, uses each result, so the compiler
        // cannot drop the calls.
        for (const QString& path : paths) found += app::FileHints::of(path).track.value_or(0);
        benchmark::DoNotOptimize(found);
    }
    // Paths per second of processor time, inverted: a pass over 100,000 paths in 500 ms gives 5
    // µs.
    state.counters["seconds_per_path"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    state.counters["paths"] = count;
}
BENCHMARK(BM_FileHintsOf)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
