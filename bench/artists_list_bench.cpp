// The merged artists list of the combined library over three servers of about 66,700 tracks each
// (200,000 in all; 10,000 listed artists per server, a fifth of their names shared with the other
// servers, and 3,000 more per server that only the tracks credit, known from each server's artists
// index), with 40 artist splits and 300 albums whose album artist is kept on this computer. Reports
// the wall time of `artists`, the largest gap a 1 ms timer on the UI thread sees meanwhile
// ("max_gap_ms"), the most processor time the UI thread spent between two of its ticks ("max_busy_ms",
// which stands up under load) and the memory the call needs at its peak ("peak_mib"). The first round also does
// the one-time checks for hidden artists; later rounds answer those from their memo.
//
// The merged composers list has a case of its own: two servers that list 10,000 or 40,000
// composers between them, in no order, with a fifth of the names shared and written in another
// case on the second server. It reports the same figures for `composers`.
#include "app/core/artists/artists_indexing.h"
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_following.h"
#include "app/core/kept/tag_store.h"
#include "bench/bench_tasks.h"
#include "bench/bench_watch.h"
#include "tests/support/fake_backend.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>

namespace {

constexpr int sourceCount = 3;
constexpr int tracksPerSource = 66'667;
constexpr int tracksPerAlbum = 10;
constexpr int listedArtists = 10'000;
constexpr int creditedOnly = 3'000;

// Answers from lists made once, as a server whose answer has arrived.
class ReadySource final : public kstest::FakeBackend {
public:
    using FakeBackend::FakeBackend;

    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter) override { co_return std::as_const(allArtists); }
    QCoro::Task<QList<ks::Album>> albums(ks::LibraryFilter) override { co_return std::as_const(allAlbums); }
    QCoro::Task<std::optional<ks::Album>> album(QString albumId) override {
        const auto found = byId.constFind(albumId);
        if (found == byId.cend()) co_return std::nullopt;
        co_return *found;
    }
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString artistId) override { co_return byArtist.value(artistId); }
    QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter) override { co_return std::as_const(allComposers); }

    void index() {
        for (const ks::Album& album : std::as_const(allAlbums)) {
            byId.insert(album.id, album);
            if (album.artistId) byArtist[*album.artistId].append(album);
        }
    }

private:
    QHash<QString, ks::Album> byId;
    QHash<QString, QList<ks::Album>> byArtist;

public:
    QCoro::Task<void> readTracks(ks::LibraryFilter, ks::TrackBatch onBatch, std::optional<qint64>) override {
        for (qsizetype at = 0; at < allTracks.size(); at += 500) co_await onBatch(allTracks.mid(at, 500));
    }
};

QString artistName(int source, int number) {
    // A fifth of the names are the same on every server.
    const bool shared = number % 5 == 0;
    return QStringLiteral("Artist %1 %2").arg(shared ? 0 : source).arg(number);
}

std::unique_ptr<ReadySource> makeSource(int number) {
    auto source = std::make_unique<ReadySource>(QStringLiteral("server-%1").arg(number),
                                                QStringLiteral("Server %1").arg(number));
    const ks::Library library{QStringLiteral("lib-1"), QStringLiteral("Music")};
    source->libraryList = {library};
    std::mt19937 random(20261215 + number);
    for (int a = 0; a < listedArtists; ++a) {
        ks::Artist artist;
        artist.id = QStringLiteral("ar%1").arg(a);
        artist.name = artistName(number, a);
        artist.sortName = artist.name;
        artist.library = library;
        artist.thumb = QStringLiteral("thumbs/ar%1.jpg").arg(a);
        source->allArtists.append(artist);
    }
    const int albums = tracksPerSource / tracksPerAlbum + 1;
    for (int b = 0; b < albums; ++b) {
        const int owner = int(random() % listedArtists);
        ks::Album album;
        album.id = QStringLiteral("al%1").arg(b);
        album.title = QStringLiteral("Album %1").arg(b);
        album.artistName = artistName(number, owner);
        album.artistId = QStringLiteral("ar%1").arg(owner);
        album.artists = {{album.artistName, album.artistId}};
        album.library = library;
        source->allAlbums.append(album);
        for (int t = 0; t < tracksPerAlbum && source->allTracks.size() < tracksPerSource; ++t) {
            ks::Track track;
            track.id = QStringLiteral("tr%1-%2").arg(b).arg(t);
            track.title = QStringLiteral("Song %1").arg(t);
            track.albumId = album.id;
            track.albumTitle = album.title;
            track.albumArtist = album.artistName;
            track.albumArtists = album.artists;
            track.artistId = album.artistId;
            track.artistName = album.artistName;
            track.artists = album.artists;
            if (random() % 3 == 0) {
                // A featured artist that the server does not list.
                const int guest = int(random() % creditedOnly);
                const ks::ArtistRef featured{QStringLiteral("Guest %1 %2").arg(number).arg(guest),
                                             QStringLiteral("gu%1").arg(guest)};
                track.artists.append(featured);
                track.artistName += QStringLiteral(" feat. ") + featured.name;
            }
            track.index = t + 1;
            track.library = library;
            source->allTracks.append(track);
        }
    }
    source->index();
    return source;
}

struct Library {
    QTemporaryDir folder;
    std::vector<std::unique_ptr<ReadySource>> sources;
    std::unique_ptr<app::TagStore> store = app::TagStore::inMemory();
    app::CombinedBackend combined;
    app::KeptFollowing following{combined, store.get()};
    app::ArtistsIndexStore indexStore{folder.filePath(QStringLiteral("artists-index"))};
    app::ArtistsIndexing indexing{combined, &indexStore};

    Library() {
        QList<app::CombinedBackend::TaggedSource> servers;
        for (int n = 1; n <= sourceCount; ++n) {
            sources.push_back(makeSource(n));
            servers.append({n == 1 ? QStringLiteral("s") : QStringLiteral("s%1").arg(n), sources.back().get()});
        }
        combined.setKeptTags(store.get());
        app::CombinedArtistLists::install(combined, store.get(), &following, &indexing);
        combined.setSources(nullptr, servers);
        // The indexes, built once as at an earlier start.
        for (const auto& source : sources) {
            app::ArtistsIndexBuilder builder(source->sourceId(), source->allAlbums, source->allArtists, std::nullopt,
                                             std::nullopt);
            builder.add(source->allTracks);
            ksbench::runTask(indexStore.save(builder.finish()));
        }
        ksbench::runTask(indexing.firstArtistsPass(std::nullopt), 120'000);

        QList<ks::ArtistSplit> splits;
        for (int i = 0; i < 40; ++i) {
            const QString tag = servers[i % sourceCount].tag;
            splits.append({tag + QStringLiteral("~ar%1").arg(i * 7), artistName(i % sourceCount + 1, i * 7),
                           tag + QStringLiteral("~lib-1"),
                           {{QStringLiteral("Part A %1").arg(i), std::nullopt},
                            {QStringLiteral("Part B %1").arg(i), std::nullopt}}});
        }
        combined.setSplits(app::ArtistSplitMap(splits));
        for (int i = 0; i < 300; ++i) {
            const auto& source = sources[std::size_t(i % sourceCount)];
            ks::MetadataValues values;
            values[ks::MetadataField::albumArtist] = ks::MetadataValue(QStringList{QStringLiteral("Kept Artist %1").arg(i % 120)});
            store->update(source->sourceId(), ks::ItemKind::album, {source->allAlbums[i * 11].id}, {}, values, {});
        }
    }
};

Library& library() {
    ksbench::application("bench_artists_list");
    static Library shared;
    return shared;
}

// Times one merged list from the combined library, with the UI thread's longest gap and busy
// stretch and the peak memory of the call; `ask` makes the list's task.
template <typename Ask>
void timeMergedList(benchmark::State& state, Ask ask, const char* countName) {
    qint64 maxGapNs = 0;
    qint64 maxBusyNs = 0;
    qint64 peakKib = 0;
    qsizetype items = 0;
    for (auto _ : state) {
        ksbench::resetPeak();
        const qint64 before = ksbench::statusKib("VmRSS:");
        std::optional<QList<ks::Artist>> answer;
        const auto call = [&]() -> QCoro::Task<void> { answer.emplace(co_await ask()); };
        const ksbench::Watched watched = ksbench::runWatched(call, std::chrono::seconds(60));
        state.SetIterationTime(double(watched.callNs) / 1e9);
        maxGapNs = std::max(maxGapNs, watched.maxGapNs);
        maxBusyNs = std::max(maxBusyNs, watched.maxBusyNs);
        peakKib = std::max(peakKib, ksbench::statusKib("VmHWM:") - before);
        if (answer) items = answer->size();
    }
    state.counters["max_gap_ms"] = double(maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(maxBusyNs) / 1e6;
    state.counters["peak_mib"] = double(peakKib) / 1024.0;
    state.counters[countName] = double(items);
}

void BM_MergedArtists(benchmark::State& state) {
    Library& lib = library();
    timeMergedList(state, [&lib] { return lib.combined.artists(std::nullopt); }, "artists");
}

// Two servers listing `total` composers between them.
struct ComposersLibrary {
    std::vector<std::unique_ptr<ReadySource>> sources;
    std::unique_ptr<app::TagStore> store = app::TagStore::inMemory();
    app::CombinedBackend combined;
    app::KeptFollowing following{combined, store.get()};

    explicit ComposersLibrary(int total) {
        QList<app::CombinedBackend::TaggedSource> servers;
        std::mt19937 random(20261216);
        for (int n = 1; n <= 2; ++n) {
            auto source = std::make_unique<ReadySource>(QStringLiteral("server-%1").arg(n), QStringLiteral("Server %1").arg(n));
            const ks::Library library{QStringLiteral("lib-1"), QStringLiteral("Music")};
            source->libraryList = {library};
            for (int c = 0; c < total / 2; ++c) {
                const bool shared = c % 5 == 0;
                ks::Artist composer;
                composer.id = QStringLiteral("co%1").arg(c);
                composer.name = QStringLiteral("Composer %1 %2").arg(shared ? 0 : n).arg(c);
                if (shared && n == 2) composer.name = composer.name.toUpper();
                composer.sortName = composer.name;
                composer.library = library;
                source->allComposers.append(composer);
            }
            std::shuffle(source->allComposers.begin(), source->allComposers.end(), random);
            servers.append({n == 1 ? QStringLiteral("s") : QStringLiteral("s%1").arg(n), source.get()});
            sources.push_back(std::move(source));
        }
        combined.setKeptTags(store.get());
        app::CombinedArtistLists::install(combined, store.get(), &following, nullptr);
        combined.setSources(nullptr, servers);
    }
};

ComposersLibrary& composersLibrary(int total) {
    ksbench::application("bench_artists_list");
    static std::map<int, std::unique_ptr<ComposersLibrary>> made;
    std::unique_ptr<ComposersLibrary>& library = made[total];
    if (!library) library = std::make_unique<ComposersLibrary>(total);
    return *library;
}

void BM_MergedComposers(benchmark::State& state) {
    ComposersLibrary& lib = composersLibrary(int(state.range(0)));
    timeMergedList(state, [&lib] { return lib.combined.composers(std::nullopt); }, "composers");
}

// The same ticker over an idle event loop for 2 s, to read the figures above against.
void BM_IdleLoopBaseline(benchmark::State& state) {
    ksbench::application("bench_artists_list");
    qint64 maxGapNs = 0;
    for (auto _ : state) maxGapNs = std::max(maxGapNs, ksbench::idleLoopGapNs());
    state.counters["max_gap_ms"] = double(maxGapNs) / 1e6;
}

} // namespace

BENCHMARK(BM_MergedArtists)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_MergedComposers)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
