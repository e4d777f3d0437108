// The whole-library reads: in batches by song pages or an album walk, and all at once by an album
// walk on a worker of its own.

#include "app/backends/subsonic/subsonic_backend.h"

#include "app/backends/subsonic/subsonic_errors.h"
#include "ks_core/base/worker_thread.h"
#include "ks_core/slices.h"

#include <QCoroFuture>
#include <QEventLoop>
#include <QSet>

namespace app {

using namespace subsonic;

namespace {

constexpr int songPage = 500;
constexpr int mostSongPages = 5'000;

// What the album walk of the worker needs, copied to it.
struct AlbumWalk {
    QUrl base;
    QString user;
    QString password;
    int timeoutMs = 60'000;
    QList<std::pair<QString, ks::Library>> albums;
};

// Runs the task to its end on this thread's own event loop.
template <typename T>
T runHere(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    const auto drive = [&]() -> QCoro::Task<void> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto driver = drive();
    if (!done) loop.exec();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

QCoro::Task<void> walkReader(const AlbumWalk& walk, QNetworkAccessManager& http, QRandomGenerator& random,
                             qsizetype& next, std::vector<QList<ks::Track>>& albumSlots, std::exception_ptr& failure) {
    while (!failure && next < walk.albums.size()) {
        const qsizetype index = next++;
        const auto& [albumId, library] = walk.albums[index];
        try {
            const QUrl address = uriFor(walk.base, authFor(walk.user, walk.password, random), QStringLiteral("getAlbum"),
                                        {{QStringLiteral("id"), albumId}});
            const Json envelope = co_await call(http, address, QStringLiteral("getAlbum"), ParseOn::thisThread, walk.timeoutMs);
            albumSlots[size_t(index)] = albumTracks(envelope, library);
        } catch (...) {
            if (!failure) failure = std::current_exception();
            co_return;
        }
    }
}

QCoro::Task<QList<ks::Track>> walkAlbums(const AlbumWalk& walk) {
    QNetworkAccessManager http;
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    std::vector<QList<ks::Track>> albumSlots(size_t(walk.albums.size()));
    qsizetype next = 0;
    std::exception_ptr failure;
    std::vector<QCoro::Task<void>> readers;
    for (qsizetype i = 0; i < std::min<qsizetype>(8, walk.albums.size()); ++i)
        readers.push_back(walkReader(walk, http, random, next, albumSlots, failure));
    for (auto& reader : readers) co_await reader;
    if (failure) std::rethrow_exception(failure);
    QList<ks::Track> all;
    for (QList<ks::Track>& tracks : albumSlots) all.append(std::move(tracks));
    co_return all;
}

} // namespace

QCoro::Task<void> SubsonicBackend::readTracks(ks::LibraryFilter libraryIds, ks::TrackBatch onBatch,
                                              std::optional<qint64> expected) {
    const QList<ks::Library> chosen = select(libraryIds);
    const std::optional<qint64> passedOn = chosen.size() == 1 ? expected : std::nullopt;
    for (const ks::Library& library : chosen) {
        if (!co_await songsOf(library, passedOn, onBatch)) co_await songsByAlbum(library, onBatch);
    }
}

QCoro::Task<bool> SubsonicBackend::songsOf(ks::Library library, std::optional<qint64> expected, ks::TrackBatch onBatch) {
    QSet<QString> seen;
    qint64 offset = 0;
    for (int page = 0; page < mostSongPages; ++page) {
        Params params{{QStringLiteral("query"), QString()},
                      {QStringLiteral("artistCount"), QStringLiteral("0")},
                      {QStringLiteral("albumCount"), QStringLiteral("0")},
                      {QStringLiteral("songCount"), QString::number(songPage)},
                      {QStringLiteral("songOffset"), QString::number(offset)}};
        params.append(folderParam(library));
        std::optional<Json> answer;
        try {
            answer.emplace(co_await get(QStringLiteral("search3"), params));
        } catch (...) {
            if (page == 0 && isMissingFeature(std::current_exception())) co_return false;
            throw;
        }
        const auto songs = objects(member(*answer, "searchResult3"), "song");
        if (page == 0 && songs.empty()) co_return false;
        QList<const Json*> fresh;
        for (const Json* s : songs) {
            const Json& id = member(*s, "id");
            if (!id.is_string()) continue;
            const QString text = QString::fromStdString(id.get<std::string>());
            if (seen.contains(text)) continue;
            seen.insert(text);
            fresh.append(s);
        }
        if (fresh.isEmpty()) break;
        const auto mapSong = [this, &library](const Json* s) {
            if (const Json& albumId = member(*s, "albumId"); albumId.is_string()) {
                const QString album = QString::fromStdString(albumId.get<std::string>());
                recordKindIfNew(album, ks::ItemKind::album);
                if (!itemLibraries_.contains(album)) itemLibraries_.insert(album, library.id);
            }
            return track(*s, library);
        };
        QList<ks::Track> batch = co_await ks::mapInSlices(fresh, mapSong, clock_);
        co_await onBatch(std::move(batch));
        if (qsizetype(songs.size()) < songPage && (!expected || seen.size() >= *expected)) break;
        offset += qint64(songs.size());
    }
    if (!expected) co_return true;
    co_return seen.size() >= *expected - *expected / 20;
}

QCoro::Task<void> SubsonicBackend::songsByAlbum(ks::Library library, ks::TrackBatch onBatch) {
    const Params byName{{QStringLiteral("type"), QStringLiteral("alphabeticalByName")}};
    const QList<ks::Album> list = co_await albumList(library, byName);
    qsizetype next = 0;
    std::exception_ptr failure;
    const auto reader = [&]() -> QCoro::Task<void> {
        while (next < list.size()) {
            const QString albumId = list[next++].id;
            try {
                QList<ks::Track> tracks = co_await tracksForAlbum(albumId);
                co_await onBatch(std::move(tracks));
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<QCoro::Task<void>> readers;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, list.size()); ++i) readers.push_back(reader());
    for (auto& r : readers) co_await r;
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<QList<ks::Track>> SubsonicBackend::tracks(ks::LibraryFilter libraryIds) {
    const QList<ks::Album> all = co_await albums(libraryIds);
    AlbumWalk walk{base_, user_, password_, timing_.requestTimeoutMs, {}};
    walk.albums.reserve(all.size());
    for (const ks::Album& a : all) walk.albums.append({a.id, a.library});
    std::function<QList<ks::Track>()> work = [walk = std::move(walk)] { return runHere(walkAlbums(walk)); };
    QList<ks::Track> found = co_await ks::runOnNewThread<QList<ks::Track>>(std::move(work));
    ks::Slicer slicer(clock_);
    for (const ks::Track& t : found) {
        itemKinds_.insert(t.id, ks::ItemKind::track);
        if (slicer.isDue()) co_await slicer.pause();
    }
    co_return found;
}

} // namespace app
