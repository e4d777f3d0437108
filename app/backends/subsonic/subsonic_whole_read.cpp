// The whole-library reads: in batches by song pages or an album walk, and all at once by an album
// walk on a worker of its own.

#include "app/backends/subsonic/subsonic_backend.h"

#include "app/backends/subsonic/subsonic_errors.h"
#include "ks_core/base/taken_from_thread.h"
#include "ks_core/base/worker_thread.h"
#include "ks_core/slices.h"

#include <QCoroFuture>
#include <QEventLoop>

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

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
    SignIn signIn = SignIn::token;
    int timeoutMs = 60'000;
    QList<std::pair<QString, ks::Library>> albums;
    qint64 expectedTracks = 0; // the albums' own song counts, for the room the result needs
    std::optional<SourceLife::Token> life; // the walk stops at the next album once the source is gone
};

// Bounds the room made for the result at once: the song counts are the server's word.
constexpr qint64 mostTracksReserved = 1'000'000;

// The tracks of the walk in album order. An album's tracks join the result as soon as every album
// before it has joined, so that only the few albums read out of turn wait apart from it.
class WalkResult {
    // Lists of tracks join by moving their tracks, never by copying them.
    static_assert(std::is_nothrow_move_constructible_v<ks::Track>);

public:
    WalkResult(qsizetype albumCount, qint64 expectedTracks) : waiting_(size_t(albumCount)) {
        tracks_.reserve(qsizetype(std::clamp<qint64>(expectedTracks, 0, mostTracksReserved)));
    }

    void store(qsizetype album, QList<ks::Track> tracks) {
        waiting_[size_t(album)] = std::move(tracks);
        while (joined_ < qsizetype(waiting_.size()) && waiting_[size_t(joined_)]) {
            tracks_.append(std::move(*waiting_[size_t(joined_)]));
            waiting_[size_t(joined_)].reset();
            ++joined_;
        }
    }

    QList<ks::Track> take() { return std::move(tracks_); }

private:
    std::vector<std::optional<QList<ks::Track>>> waiting_;
    qsizetype joined_ = 0;
    QList<ks::Track> tracks_;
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
                             qsizetype& next, WalkResult& result, std::exception_ptr& failure) {
    while (!failure && next < walk.albums.size()) {
        const qsizetype index = next++;
        const auto& [albumId, library] = walk.albums[index];
        try {
            walk.life->ensureAlive();
            const QUrl address = uriFor(walk.base, authFor(walk.user, walk.password, random, walk.signIn), QStringLiteral("getAlbum"),
                                        {{QStringLiteral("id"), albumId}});
            const Json envelope = co_await call(http, address, QStringLiteral("getAlbum"), ParseOn::thisThread, walk.timeoutMs);
            result.store(index, albumTracks(envelope, library));
        } catch (...) {
            if (!failure) failure = std::current_exception();
            co_return;
        }
    }
}

QCoro::Task<QList<ks::Track>> walkAlbums(const AlbumWalk& walk) {
    QNetworkAccessManager http;
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    WalkResult result(walk.albums.size(), walk.expectedTracks);
    qsizetype next = 0;
    std::exception_ptr failure;
    std::vector<QCoro::Task<void>> readers;
    for (qsizetype i = 0; i < std::min<qsizetype>(8, walk.albums.size()); ++i)
        readers.push_back(walkReader(walk, http, random, next, result, failure));
    for (auto& reader : readers) co_await reader;
    if (failure) std::rethrow_exception(failure);
    co_return result.take();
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
    ks::GrowingHash<QString, bool> seen;
    // One page's songs as the server listed them, mapped on a worker when the page is large: each
    // with its album's id as the answer gives it, and how many entries the page listed.
    struct Page {
        QList<ks::Track> tracks;
        QList<std::optional<QString>> albumIds;
        qsizetype listed = 0;
    };
    const auto pageOf = [library](const Json& envelope) {
        Page page;
        const auto songs = objects(member(envelope, "searchResult3"), "song");
        page.listed = qsizetype(songs.size());
        page.tracks.reserve(page.listed);
        page.albumIds.reserve(page.listed);
        for (const Json* s : songs) {
            if (!member(*s, "id").is_string()) continue;
            const Json& albumId = member(*s, "albumId");
            page.albumIds.append(albumId.is_string() ? std::optional(QString::fromStdString(albumId.get<std::string>()))
                                                     : std::nullopt);
            page.tracks.append(trackFrom(*s, library));
        }
        return page;
    };
    ks::Slicer slicer(clock_);
    qint64 offset = 0;
    for (int page = 0; page < mostSongPages; ++page) {
        Params params{{QStringLiteral("query"), QString()},
                      {QStringLiteral("artistCount"), QStringLiteral("0")},
                      {QStringLiteral("albumCount"), QStringLiteral("0")},
                      {QStringLiteral("songCount"), QString::number(songPage)},
                      {QStringLiteral("songOffset"), QString::number(offset)}};
        params.append(folderParam(library));
        std::optional<Page> answer;
        try {
            answer.emplace(co_await getConverted(QStringLiteral("search3"), params, pageOf));
        } catch (...) {
            if (page == 0 && isMissingFeature(std::current_exception())) co_return false;
            throw;
        }
        if (page == 0 && answer->listed == 0) co_return false;
        // The songs not seen before, kept in place.
        QList<ks::Track>& tracks = answer->tracks;
        qsizetype kept = 0;
        for (qsizetype at = 0; at < tracks.size(); ++at) {
            if (slicer.isDue()) co_await guarded(life_, slicer.pause());
            ks::Track& track = tracks[at];
            if (seen.contains(track.id)) continue;
            seen.insert(track.id, true);
            itemKinds_.insert(track.id, ks::ItemKind::track);
            if (const std::optional<QString>& album = answer->albumIds.at(at)) {
                recordKindIfNew(*album, ks::ItemKind::album);
                if (!itemLibraries_.contains(*album)) itemLibraries_.insert(*album, library.id);
            }
            if (kept != at) tracks[kept] = std::move(track);
            ++kept;
        }
        if (kept == 0) {
            co_await guarded(life_, dropApart(std::move(tracks)));
            break;
        }
        tracks.resize(kept);
        co_await guarded(life_, onBatch(std::move(tracks)));
        if (answer->listed < songPage && (!expected || seen.size() >= *expected)) break;
        offset += qint64(answer->listed);
    }
    const bool enough = !expected || seen.size() >= *expected - *expected / 20;
    co_await guarded(life_, dropApart(std::move(seen)));
    co_return enough;
}

QCoro::Task<void> SubsonicBackend::songsByAlbum(ks::Library library, ks::TrackBatch onBatch) {
    const Params byName{{QStringLiteral("type"), QStringLiteral("alphabeticalByName")}};
    QList<ks::Album> list = co_await albumList(library, byName);
    qsizetype next = 0;
    std::exception_ptr failure;
    const auto reader = [&]() -> QCoro::Task<void> {
        while (next < list.size()) {
            const QString albumId = std::as_const(list)[next++].id;
            try {
                QList<ks::Track> tracks = co_await tracksForAlbum(albumId);
                co_await guarded(life_, onBatch(std::move(tracks)));
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<QCoro::Task<void>> readers;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, list.size()); ++i) readers.push_back(reader());
    for (auto& r : readers) co_await r;
    co_await guarded(life_, dropApart(std::move(list)));
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<QList<ks::Track>> SubsonicBackend::tracks(ks::LibraryFilter libraryIds) {
    QList<ks::Album> all = co_await albums(libraryIds);
    AlbumWalk walk{base_, user_, password_, signIn_, timing_.requestTimeoutMs, {}, 0, life_};
    walk.albums.reserve(all.size());
    // Read through a const view: the list is shared with wholeReads_, and a loop over it as it
    // is would copy all of it here first.
    for (const ks::Album& a : std::as_const(all)) {
        walk.albums.append({a.id, a.library});
        walk.expectedTracks += std::max<qint64>(0, a.trackCount.value_or(0));
    }
    // The list is moved out of the worker rather than shared with its future: a list still shared
    // would be copied whole on the first write here. The walk and the album list are let go on the
    // worker's thread too.
    std::function<QList<ks::Track>()> work = [walk = std::move(walk), all = std::move(all)]() mutable {
        all = {};
        return runHere(walkAlbums(walk));
    };
    QList<ks::Track> tracks = co_await guarded(life_, ks::takeFromNewThread(std::move(work)));
    ks::Slicer slicer(clock_);
    for (const ks::Track& t : std::as_const(tracks)) {
        itemKinds_.insert(t.id, ks::ItemKind::track);
        if (slicer.isDue()) co_await guarded(life_, slicer.pause());
    }
    co_return wholeReads_.handOut(std::move(tracks));
}

} // namespace app
