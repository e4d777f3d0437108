// Reading a whole Subsonic library of 100,000 songs (10,000 albums of 10) from a fake server on
// 127.0.0.1 that lives on a thread of its own, so that making its answers costs the UI thread
// nothing: the whole read by search pages, by the album walk (a server that refuses the empty
// search), and all at once on a worker. Apart from those, the album list of a server that answers
// the first page with 200,000 albums at once (asked for 500). Figures: the time to completion, the requests made, the
// memory the read needs at its peak beyond what the process held before ("peak_mib", from the
// high-water mark; the fake's own request log is part of it), the longest the UI thread's event
// loop waited meanwhile ("max_gap_ms", seen by a 1 ms repeating timer) and the most processor time
// it spent in one of those waits ("max_busy_ms", which load does not inflate), and for the read at once
// how long its caller then takes to drop the list it was given ("drop_ms", not part of the read).
// Beside the fake, a real Subsonic server (supysonic of the test support, which takes the password
// and no token) over 2,000 generated songs: our whole read by search pages, and a plain client's
// same search pages (a GET each, one after the other, the JSON parsed and the songs counted) timed
// in the same run ("plain_ms", "x_plain" = ours / the plain client's).
#include "app/backends/subsonic/subsonic_backend.h"
#include "app/backends/subsonic/subsonic_request.h"
#include "bench/bench_watch.h"
#include "bench/flac_bytes.h"
#include "tests/app/backends/subsonic/subsonic_fake.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/supysonic_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <map>

namespace {

using kstest::SubsonicFake;
using Json = nlohmann::ordered_json;
using Reply = kstest::TestHttpServer::Reply;

constexpr int albumCount = 10'000;
constexpr int songsPerAlbum = 10;
constexpr int songCount = albumCount * songsPerAlbum;

QCoreApplication& application() {
    return ksbench::application("bench_subsonic_read");
}

std::string albumId(int album) {
    return QStringLiteral("al%1").arg(album, 5, 10, QLatin1Char('0')).toStdString();
}

// A song as servers send it, with the fields a whole read maps.
Json songObject(int index) {
    const int album = index / songsPerAlbum;
    const int artist = album / 5;
    const std::string artistName = "Artist " + std::to_string(artist);
    const std::string albumName = "Album " + std::to_string(album);
    const std::string title = "Song " + std::to_string(index);
    return {{"id", QStringLiteral("so%1").arg(index, 6, 10, QLatin1Char('0')).toStdString()},
            {"parent", albumId(album)},
            {"isDir", false},
            {"title", title},
            {"album", albumName},
            {"artist", artistName},
            {"track", index % songsPerAlbum + 1},
            {"year", 1960 + album % 60},
            {"genre", album % 2 ? "Rock" : "Jazz"},
            {"coverArt", albumId(album)},
            {"size", 8'000'000 + index},
            {"contentType", "audio/flac"},
            {"suffix", "flac"},
            {"duration", 180 + index % 120},
            {"bitRate", 900},
            {"path", artistName + "/" + albumName + "/" + title + ".flac"},
            {"discNumber", 1},
            {"created", "2025-06-01T10:00:00.000Z"},
            {"albumId", albumId(album)},
            {"artistId", "ar" + std::to_string(artist)},
            {"type", "music"}};
}

Json albumObject(int album) {
    const int artist = album / 5;
    return {{"id", albumId(album)},
            {"name", "Album " + std::to_string(album)},
            {"artist", "Artist " + std::to_string(artist)},
            {"artistId", "ar" + std::to_string(artist)},
            {"coverArt", albumId(album)},
            {"songCount", songsPerAlbum},
            {"duration", 2400},
            {"created", "2025-06-01T10:00:00.000Z"},
            {"year", 1960 + album % 60},
            {"genre", album % 2 ? "Rock" : "Jazz"}};
}

QByteArray envelope(const char* key, Json content) {
    Json body = {{"subsonic-response", {{"status", "ok"}, {"version", "1.16.1"}, {key, std::move(content)}}}};
    return QByteArray::fromStdString(body.dump());
}

// The fake on a thread of its own; each answer is made once and then sent as is.
class FakeLibrary {
public:
    FakeLibrary() : served_([this](SubsonicFake& fake) { setUp(fake); }) {}
    QUrl address() const { return address_; }
    qint64 requests() const { return requests_.load(); }
    void clearLog() {
        served_.onThread([this] { served_.server().server.clearRequests(); });
    }
    // Whether the empty search is refused, as on servers that need a query.
    std::atomic<bool> refuseEmptySearch{false};
    // Whether the album list comes as one page of hugePageAlbums albums, whatever was asked.
    std::atomic<bool> hugeAlbumPage{false};
    static constexpr int hugePageAlbums = 200'000;

private:
    void setUp(SubsonicFake& fake) {
        address_ = fake.address();
        fake.basics();
        fake.on(QStringLiteral("search3"), [this](const QUrlQuery& query) {
            ++requests_;
            if (refuseEmptySearch) return SubsonicFake::error(10, "Required parameter is missing: query");
            const int offset = query.queryItemValue(QStringLiteral("songOffset")).toInt();
            const int size = query.queryItemValue(QStringLiteral("songCount")).toInt();
            QByteArray& body = songPages_[{offset, size}];
            if (body.isEmpty()) {
                Json songs = Json::array();
                for (int i = offset; i < std::min(songCount, offset + size); ++i) songs.push_back(songObject(i));
                body = envelope("searchResult3", {{"song", songs}});
            }
            return Reply::json(body);
        });
        fake.on(QStringLiteral("getAlbumList2"), [this](const QUrlQuery& query) {
            ++requests_;
            const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
            const int size = query.queryItemValue(QStringLiteral("size")).toInt();
            if (hugeAlbumPage) {
                if (offset > 0) return Reply::json(envelope("albumList2", {{"album", Json::array()}}));
                if (hugePage_.isEmpty()) {
                    Json albums = Json::array();
                    for (int i = 0; i < hugePageAlbums; ++i) albums.push_back(albumObject(i));
                    hugePage_ = envelope("albumList2", {{"album", albums}});
                }
                return Reply::json(hugePage_);
            }
            QByteArray& body = albumPages_[{offset, size}];
            if (body.isEmpty()) {
                Json albums = Json::array();
                for (int i = offset; i < std::min(albumCount, offset + size); ++i) albums.push_back(albumObject(i));
                body = envelope("albumList2", {{"album", albums}});
            }
            return Reply::json(body);
        });
        fake.on(QStringLiteral("getAlbum"), [this](const QUrlQuery& query) {
            ++requests_;
            const QString id = query.queryItemValue(QStringLiteral("id"));
            const int album = id.mid(2).toInt();
            QByteArray& body = albums_[album];
            if (body.isEmpty()) {
                Json object = albumObject(album);
                Json songs = Json::array();
                for (int i = album * songsPerAlbum; i < (album + 1) * songsPerAlbum; ++i) songs.push_back(songObject(i));
                object["song"] = songs;
                body = envelope("album", object);
            }
            return Reply::json(body);
        });
    }

    std::map<std::pair<int, int>, QByteArray> songPages_;
    std::map<std::pair<int, int>, QByteArray> albumPages_;
    std::map<int, QByteArray> albums_;
    QByteArray hugePage_;
    std::atomic<qint64> requests_{0};
    QUrl address_;
    ksbench::ServerThread<SubsonicFake> served_; // last: its answers use the members above
};

FakeLibrary& server() {
    application();
    static FakeLibrary served;
    return served;
}

// Runs the task in the event loop under a 1 ms ticker, for at most 300 s.
ksbench::WatchedTask runWatched(QCoro::Task<void> task) {
    ksbench::WatchedTask watched = ksbench::runTaskWatched(std::move(task), std::chrono::seconds(300));
    if (!watched.done) throw std::runtime_error("the read did not end within 300 s");
    return watched;
}

std::unique_ptr<app::SubsonicBackend> loadedBackend() {
    auto backend = std::make_unique<app::SubsonicBackend>(QString::fromLatin1(SubsonicFake::password), QStringLiteral("bench"),
                                                          server().address(), QString::fromLatin1(SubsonicFake::user));
    runWatched(backend->load());
    return backend;
}

QCoro::Task<void> readInBatches(app::SubsonicBackend& backend, qsizetype& count) {
    count = 0;
    const ks::TrackBatch onBatch = [&count](QList<ks::Track> batch) -> QCoro::Task<void> {
        count += batch.size();
        co_return;
    };
    co_await backend.readTracks(std::nullopt, onBatch);
}

// The list of the last read at once, held as its caller would hold it: dropping it is the
// caller's work, done outside the watched run (see "drop_ms").
QList<ks::Track>& heldTracks() {
    static QList<ks::Track> held;
    return held;
}

QCoro::Task<void> readAtOnce(app::SubsonicBackend& backend, qsizetype& count) {
    heldTracks() = co_await backend.tracks(std::nullopt);
    count = heldTracks().size();
}

// Drops the held list; the time it took on this thread.
qint64 dropHeldNs() {
    QElapsedTimer timer;
    timer.start();
    heldTracks() = {};
    return timer.nsecsElapsed();
}

void warmAnswers() {
    // The first reads make the fake's answers; measured reads then cost the fake only their sending.
    static bool warm = false;
    if (warm) return;
    auto backend = loadedBackend();
    qsizetype count = 0;
    runWatched(readInBatches(*backend, count));
    runWatched(readAtOnce(*backend, count));
    dropHeldNs();
    server().clearLog();
    warm = true;
}

template <typename Read>
void measure(benchmark::State& state, bool refuseEmptySearch, Read read) {
    warmAnswers();
    server().refuseEmptySearch = refuseEmptySearch;
    auto backend = loadedBackend();
    ksbench::WorstRuns worst;
    qint64 dropNs = 0;
    qsizetype count = 0;
    const qint64 requestsBefore = server().requests();
    for (auto _ : state) {
        worst.add(runWatched(read(*backend, count)));
        state.PauseTiming();
        dropNs = std::max(dropNs, dropHeldNs());
        server().clearLog();
        state.ResumeTiming();
    }
    server().refuseEmptySearch = false;
    if (count != songCount) state.SkipWithError("the read did not find every song");
    state.counters["tracks"] = double(count);
    state.counters["requests"] = double(server().requests() - requestsBefore) / double(state.iterations());
    state.counters["peak_mib"] = double(worst.peakKib) / 1024.0;
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
    state.counters["drop_ms"] = double(dropNs) / 1e6;
}

void BM_SubsonicReadBySearchPages(benchmark::State& state) {
    measure(state, false, readInBatches);
}
BENCHMARK(BM_SubsonicReadBySearchPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SubsonicReadByAlbumWalk(benchmark::State& state) {
    measure(state, true, readInBatches);
}
BENCHMARK(BM_SubsonicReadByAlbumWalk)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SubsonicTracksOnAWorker(benchmark::State& state) {
    measure(state, false, readAtOnce);
}
BENCHMARK(BM_SubsonicTracksOnAWorker)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The album list whose first page holds 200,000 albums: parsed and mapped apart, so that the UI
// thread's figures stay those of a page of 500.
void BM_SubsonicHugeAlbumPage(benchmark::State& state) {
    application();
    server().hugeAlbumPage = true;
    auto backend = loadedBackend();
    ksbench::WorstRuns worst;
    qsizetype count = 0;
    // Held as its caller would hold it, and dropped outside the watched run.
    QList<ks::Album> held;
    for (auto _ : state) {
        const auto read = [&]() -> QCoro::Task<void> {
            held = co_await backend->albums(std::nullopt);
            count = held.size();
        };
        worst.add(runWatched(read()));
        state.PauseTiming();
        held = {};
        state.ResumeTiming();
    }
    server().hugeAlbumPage = false;
    if (count != FakeLibrary::hugePageAlbums) state.SkipWithError("the read did not find every album");
    state.counters["albums"] = double(count);
    state.counters["peak_mib"] = double(worst.peakKib) / 1024.0;
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
}
BENCHMARK(BM_SubsonicHugeAlbumPage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

constexpr int realSongCount = 2'000;
constexpr int realSongsPerAlbum = 10;
constexpr int realSongPage = 500; // as the whole read asks

// supysonic over 2,000 small FLAC files (200 albums of 10 by 40 artists), started on first use.
kstest::SupysonicServer& realServer() {
    static std::unique_ptr<kstest::SupysonicServer> server = [] {
        auto made = std::make_unique<kstest::SupysonicServer>();
        QTemporaryDir scratch;
        kstest::FixtureSound sound;
        sound.durationMs = 50;
        QFile bare(kstest::AudioFixtures::make(scratch.path(), QStringLiteral("bare.flac"), sound));
        if (!bare.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the bare FLAC");
        const QByteArray flac = bare.readAll();
        for (int i = 0; i < realSongCount; ++i) {
            const int album = i / realSongsPerAlbum;
            const int artist = album / 5;
            const QString folder = QStringLiteral("%1/Artist %2/Album %3").arg(made->musicFolder()).arg(artist).arg(album);
            QDir().mkpath(folder);
            const ksbench::VorbisTags tags{{"TITLE", QStringLiteral("Song %1").arg(i)},
                                           {"ARTIST", QStringLiteral("Artist %1").arg(artist)},
                                           {"ALBUMARTIST", QStringLiteral("Artist %1").arg(artist)},
                                           {"ALBUM", QStringLiteral("Album %1").arg(album)},
                                           {"TRACKNUMBER", QString::number(i % realSongsPerAlbum + 1)},
                                           {"DATE", QString::number(1960 + album % 60)},
                                           {"GENRE", album % 2 ? QStringLiteral("Rock") : QStringLiteral("Jazz")}};
            QFile file(QStringLiteral("%1/%2 Song.flac").arg(folder).arg(i % realSongsPerAlbum + 1, 2, 10, QLatin1Char('0')));
            const QByteArray bytes = ksbench::flacWith(flac, tags);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw std::runtime_error("cannot write a song for the server");
        }
        made->start();
        return made;
    }();
    return *server;
}

// A plain client's whole read of the same search pages: the count of songs it found.
qsizetype plainSearchPages(const QUrl& base, const QString& folderId) {
    QNetworkAccessManager http;
    QRandomGenerator random(7);
    qsizetype songs = 0;
    for (int offset = 0;; offset += realSongPage) {
        app::subsonic::Params params{{QStringLiteral("query"), QString()},
                                     {QStringLiteral("artistCount"), QStringLiteral("0")},
                                     {QStringLiteral("albumCount"), QStringLiteral("0")},
                                     {QStringLiteral("songCount"), QString::number(realSongPage)},
                                     {QStringLiteral("songOffset"), QString::number(offset)}};
        if (!folderId.isEmpty()) params.append({QStringLiteral("musicFolderId"), folderId});
        const QUrl address = app::subsonic::uriFor(
            base, app::subsonic::authFor(QString::fromLatin1(kstest::SupysonicServer::user),
                                         QString::fromLatin1(kstest::SupysonicServer::password), random,
                                         app::subsonic::SignIn::password),
            QStringLiteral("search3"), params);
        std::unique_ptr<QNetworkReply> reply(http.get(QNetworkRequest(address)));
        QEventLoop wait;
        QObject::connect(reply.get(), &QNetworkReply::finished, &wait, &QEventLoop::quit);
        QTimer::singleShot(60'000, &wait, &QEventLoop::quit);
        if (!reply->isFinished()) wait.exec();
        if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
            throw std::runtime_error("the plain client's search page failed");
        const nlohmann::json answer = nlohmann::json::parse(reply->readAll().toStdString());
        const auto& page = answer["subsonic-response"]["searchResult3"];
        const qsizetype listed = page.contains("song") ? qsizetype(page["song"].size()) : 0;
        songs += listed;
        if (listed < realSongPage) return songs;
    }
}

void BM_SubsonicRealServerRead(benchmark::State& state) {
    application();
    if (const auto why = kstest::SupysonicServer::unavailable()) {
        state.SkipWithError(qPrintable(*why));
        return;
    }
    kstest::SupysonicServer& real = realServer();
    app::SubsonicBackend backend(QString::fromLatin1(kstest::SupysonicServer::password), QStringLiteral("bench"),
                                 real.address(), QString::fromLatin1(kstest::SupysonicServer::user));
    runWatched(backend.load());
    const QList<ks::Library> libraries = backend.libraries();
    const QString folderId = libraries.size() == 1 ? libraries.first().id : QString();
    ksbench::WorstRuns worst;
    qsizetype count = 0;
    qsizetype plainCount = 0;
    double oursMs = 0;
    double plainMs = 0;
    for (auto _ : state) {
        QElapsedTimer ours;
        ours.start();
        worst.add(runWatched(readInBatches(backend, count)));
        oursMs += double(ours.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        QElapsedTimer plain;
        plain.start();
        plainCount = plainSearchPages(real.address(), folderId);
        plainMs += double(plain.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    if (count != realSongCount || plainCount != realSongCount) state.SkipWithError("a read did not find every song");
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["tracks"] = double(count);
    state.counters["plain_ms"] = plainMs / runs;
    if (plainMs > 0) state.counters["x_plain"] = oursMs / plainMs;
    state.counters["peak_mib"] = double(worst.peakKib) / 1024.0;
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
}
BENCHMARK(BM_SubsonicRealServerRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same ticker over an idle event loop for 2 s, to read the figures above against.
void BM_IdleLoopBaseline(benchmark::State& state) {
    application();
    ksbench::measureIdleLoop(state);
}
BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
