// The combined search as the search palette runs it on every keystroke: a local library of
// 100,000 tracks with realistic titles in a temporary library.db, beside two servers that answer
// at once. 200 queries of 1 to 12 characters taken from the data (prefixes, middles, non-ASCII,
// no match), limit 6. Reports the 50th and 95th percentile and the longest of the whole search,
// the first search and one right after a change (both read the local search text), the largest
// stall of the event loop, and that of an idle event loop: what the machine's load alone adds. The
// servers answer with results found beforehand, so the figures are this machine's work alone.
#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_artist_views.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_search.h"
#include "bench/bench_watch.h"
#include "bench/search_library.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using ksbench::queriesFrom;
using ksbench::writeLibrary;

// A server of a few thousand items that answers each query with results it found beforehand, so
// that a search costs it nothing: a real server's search runs on the server, not on this machine.
class AnsweringServer final : public kstest::FakeBackend {
public:
    using FakeBackend::FakeBackend;
    void prepare(const QStringList& queries) {
        for (const QString& query : queries)
            answers_.insert(query, kstest::runTask(FakeBackend::search(query, 6, std::nullopt)));
    }
    QCoro::Task<ks::SearchResults> search(QString query, int, ks::LibraryFilter) override {
        co_return answers_.value(query);
    }

private:
    QHash<QString, ks::SearchResults> answers_;
};

std::unique_ptr<AnsweringServer> server(const QString& id, const QString& name, const QStringList& titles, int from) {
    auto source = std::make_unique<AnsweringServer>(id, name);
    source->libraryList = {kstest::lib(id + QStringLiteral("-lib"))};
    const ks::Library library = source->libraryList[0];
    for (int i = 0; i < 3000; ++i) {
        const QString title = titles[(from + i * 7) % titles.size()];
        source->allTracks.append(kstest::trackIn(QStringLiteral("t%1").arg(i), title, library));
        if (i % 10 == 0) source->allAlbums.append(kstest::albumIn(QStringLiteral("b%1").arg(i), title, library));
    }
    return source;
}

void BM_CombinedSearch(benchmark::State& state) {
    ksbench::application("bench_search");
    const int tracks = int(state.range(0));
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("support")));
    const QString dbPath = dir.filePath(QStringLiteral("support/library.db"));
    const QStringList titles = writeLibrary(dbPath, dir.filePath(QStringLiteral("Music")), tracks);
    auto local = kstest::runTask(app::LocalBackend::open(dir.filePath(QStringLiteral("support/art")), dbPath), 60s);
    auto one = server(QStringLiteral("plex:one"), QStringLiteral("Home"), titles, 1);
    auto two = server(QStringLiteral("plex:two"), QStringLiteral("Away"), titles, 5);
    app::CombinedBackend combined;
    combined.setSources(local.get(), {{QStringLiteral("s"), one.get()}, {QStringLiteral("s2"), two.get()}});
    app::CombinedArtistViews views(combined);
    app::CombinedSearcher searcher(combined, views);
    const QStringList queries = queriesFrom(titles);
    one->prepare(queries);
    two->prepare(queries);

    std::vector<double> ms;
    std::vector<double> cpuMs;
    double maxGapMs = 0;
    double maxBusyMs = 0;
    for (auto _ : state) {
        ms.clear();
        cpuMs.clear();
        for (const QString& query : queries) {
            const ksbench::Watched watched = ksbench::runWatched([&] { return searcher.search(query, 6, std::nullopt); }, 10s);
            if (!watched.done) state.SkipWithError("a search did not finish in 10 s");
            ms.push_back(double(watched.callNs) / 1e6);
            cpuMs.push_back(double(watched.callCpuNs) / 1e6);
            maxGapMs = std::max(maxGapMs, double(watched.maxGapNs) / 1e6);
            maxBusyMs = std::max(maxBusyMs, double(watched.maxBusyNs) / 1e6);
        }
    }
    const double firstMs = ms.empty() ? 0 : ms.front();
    // A search right after a commit on another connection, which makes the search text be read again.
    local->db().db().run(QStringLiteral("UPDATE tracks SET play_count = play_count + 1 WHERE id = 1"));
    const ksbench::Watched afterChange =
        ksbench::runWatched([&] { return searcher.search(queries.front(), 6, std::nullopt); }, 10s);
    std::sort(ms.begin(), ms.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    const auto at = [](const std::vector<double>& sorted, double share) {
        return sorted[std::min(sorted.size() - 1, std::size_t(share * double(sorted.size())))];
    };
    state.counters["p50_ms"] = at(ms, 0.50);
    state.counters["p95_ms"] = at(ms, 0.95);
    state.counters["max_ms"] = ms.back();
    // The UI thread's processor time for each search, which the machine's load does not stretch.
    state.counters["cpu_p50_ms"] = at(cpuMs, 0.50);
    state.counters["cpu_p95_ms"] = at(cpuMs, 0.95);
    state.counters["max_gap_ms"] = maxGapMs;
    state.counters["max_busy_ms"] = maxBusyMs;
    state.counters["first_ms"] = firstMs;
    state.counters["after_change_ms"] = double(afterChange.callNs) / 1e6;
    state.counters["idle_gap_ms"] = double(ksbench::idleLoopGapNs()) / 1e6;
    state.counters["tracks"] = tracks;
    combined.setSources(nullptr, {});
    local->dispose();
}

} // namespace

BENCHMARK(BM_CombinedSearch)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);
