// The artwork search's own work: the name rules over a very large MusicBrainz answer
// ("rank_ms", target at most 200 ms for 100,000 release groups), and the longest stall of the UI
// thread while a 9000 × 6000 picture is downloaded and shrunk ("ui_stall_ms", target at most 16 ms).
#include "app/artwork/fold_name.h"
#include "app/artwork/music_brainz_hits.h"
#include "app/artwork/picture_fetch.h"
#include "bench/bench_watch.h"
#include "tests/support/test_http_server.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// Builds an answer of `count` release groups under one "release-groups" key. The seed is fixed, so
// each run ranks the same titles and its figures can be compared with another's.
nlohmann::json manyReleaseGroups(int count) {
    static const char* words[] = {"Harbour", "Lights", "Night", "Garden", "Ström", "Café", "Moth", "Lantern",
                                  "Ωδή",     "Звезда", "Quiet", "Señal",  "Blue",  "Æther", "Rue", "Pell"};
    nlohmann::json groups = nlohmann::json::array();
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
        QString title;
        // The bound is drawn again at each test, so a title gets two to four words: w = 0 and 1
        // always pass, w = 2 passes on a draw of 1 or 2, w = 3 only on a 2, and w = 4 never.
        for (int w = 0; w < 2 + int(random.bounded(3)); ++w)
            title += QString::fromUtf8(words[random.bounded(16)]) + QLatin1Char(' ');
        title += QStringLiteral("(Deluxe Edition)");
        nlohmann::json group{{"id", std::to_string(i)}, {"title", title.toStdString()}, {"score", int(random.bounded(100))}};
        // One credit per group: i = 0, 3, 6 and so on get the other artist, the rest the wanted
        // one with a leading "The" that the search below leaves out.
        group["artist-credit"] = nlohmann::json::array({{{"name", i % 3 ? "The Quiet Lanterns" : "Somebody & Else"}}});
        groups.push_back(group);
    }
    return nlohmann::json{{"release-groups", groups}};
}

// The answer is made once, ahead of the timed rounds. "rank_ms" stops before `hits` is freed at
// the end of the round, whereas the benchmark's own time includes that.
void BM_FoldAndRankAlbums(benchmark::State& state) {
    const nlohmann::json answer = manyReleaseGroups(int(state.range(0)));
    ksbench::RunFigures figures;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<app::AlbumHit> hits = app::rankAlbums(answer, QStringLiteral("Harbour Lights"), QStringLiteral("Quiet Lanterns"));
        benchmark::DoNotOptimize(hits.size());
        figures.mean("rank_ms", timer.nsecsElapsed() / 1e6);
    }
    figures.report(state);
}
BENCHMARK(BM_FoldAndRankAlbums)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Encodes a picture in memory, with noise in every pixel so that the JPEG stays large instead of
// compressing to almost nothing.
QByteArray noisyJpeg(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        // Opaque alpha, noise of 0 to 63 in each channel, and a ramp in red from left to right: at
        // x = 4500 of 9000 it is 127. OR cannot carry, so no channel spills into the next.
        for (int x = 0; x < width; ++x) line[x] = 0xff000000u | (random.generate() & 0x3f3f3f) | quint32((x * 255 / width) << 16);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.write(picture);
    return bytes;
}

void BM_DownloadShrinkStall(benchmark::State& state) {
    ksbench::application();
    static const QByteArray large = noisyJpeg(9000, 6000);
    // Served from a thread of its own, so that sending costs the UI thread nothing.
    ksbench::ServerThread<kstest::TestHttpServer> served([](kstest::TestHttpServer& server) {
        server.route("GET", "/large.jpg", kstest::TestHttpServer::Reply::text(large, "image/jpeg"));
    });
    const QUrl address = served.server().url("/large.jpg");
    app::ArtworkHttp http;
    app::PictureFetch pictures(http, {{"User-Agent", "Kestrand/bench"}});
    const ks::ArtworkCandidate candidate{"Apple Music", address, address, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    ksbench::RunFigures figures;
    for (auto _ : state) {
        // Empty at the start of each round, so a download that yields nothing is caught below and
        // not hidden by an earlier result.
        QByteArray shrunk;
        const ksbench::Watched watched = ksbench::runWatched([&]() -> QCoro::Task<void> {
            shrunk = co_await pictures.download(candidate);
        });
        if (!watched.done || shrunk.isEmpty()) {
            state.SkipWithError("the download gave nothing");
            return;
        }
        // Stalls keep their worst round, since a mean would hide a single long one.
        figures.worst("ui_stall_ms", watched.maxGapNs / 1e6);
        figures.worst("ui_busy_ms", watched.maxBusyNs / 1e6);
        figures.mean("download_ms", watched.callNs / 1e6);
        figures.mean("body_mb", large.size() / 1048576.0);
        figures.mean("shrunk_kb", shrunk.size() / 1024.0);
    }
    figures.report(state);
}
BENCHMARK(BM_DownloadShrinkStall)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IdleLoopBaseline(benchmark::State& state) {
    ksbench::application();
    ksbench::measureIdleLoop(state);
}
BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
