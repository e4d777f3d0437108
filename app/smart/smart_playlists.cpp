/*
 * Stores the rules of smart playlists and brings the playlists' entries in line with them. pick()
 * and pickInSlices() narrow the library to the music of one home and leave matching and ordering
 * to SmartRules. refresh() queues the runs for one playlist through refreshing_, and refreshNow()
 * applies the difference between the entries held and the new pick. create() and update() save the
 * rules through keepRules() and then announce the change.
 */
#include "app/smart/smart_playlists.h"

#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/models/genre.h"
#include "ks_core/slices.h"

#include <algorithm>

namespace app {
namespace {

using nlohmann::ordered_json;

// What picking needs to know of the albums: each track's album and merged genres, and whether
// it is an audiobook.
struct AlbumReading {
    // Held by value, because the reading outlives the caller's list while a sliced pick waits.
    QHash<QString, ks::Album> albums;
    QSet<QString> bookLibraries;

    // The pointer leads into the hash, so it is good only while this reading lives and its hash
    // stays unchanged.
    const ks::Album* albumOf(const ks::Track& track) const {
        if (!track.albumId) return nullptr;
        const auto it = albums.constFind(*track.albumId);
        return it == albums.constEnd() ? nullptr : &*it;
    }
    QStringList genresOf(const ks::Track& track) const {
        const ks::Album* album = albumOf(track);
        return album ? ks::genresWithAlbum(track.genres, album->genres) : track.genres;
    }
    // Tests the track itself first, then its genres merged with the album's, so a track without a
    // book genre of its own is still a book when its album has one.
    bool isBook(const ks::Track& track) const {
        if (isBookTrack(track, bookLibraries)) return true;
        const QStringList genres = genresOf(track);
        return std::any_of(genres.begin(), genres.end(), [](const QString& genre) { return isBookGenre(genre); });
    }
};

// Shared, so that the callbacks of a sliced pick can each hold on to it across waits. If two
// albums carry the same id, the later one stays.
std::shared_ptr<AlbumReading> readingOf(const QList<ks::Album>& albums, QSet<QString> bookLibraries) {
    auto reading = std::make_shared<AlbumReading>();
    for (const ks::Album& album : albums) reading->albums.insert(album.id, album);
    reading->bookLibraries = std::move(bookLibraries);
    return reading;
}

// Without a tag there is no restriction and every track passes.
bool ownedBy(const ks::Track& track, const std::optional<QString>& tag) {
    return !tag || CombinedBackend::tagOf(track.id) == *tag;
}

} // namespace

SmartPlaylists::SmartPlaylists(Preferences* preferences, const ks::Clock& clock, QObject* parent)
    : QObject(parent), preferences_(preferences), clock_(clock), random_(std::random_device{}()) {}

// Built from the owning source's id and the playlist's raw id; without an owner the combined
// backend's own id stands in. rulesOf(), keepRules() and forget() all depend on getting the same
// key here.
QString SmartPlaylists::keyOf(const CombinedBackend& backend, const QString& playlistId) {
    const ks::MusicBackend* owner = backend.ownerOf(playlistId);
    const QString sourceId = owner ? owner->sourceId() : backend.sourceId();
    return QStringLiteral("smart.rules.") + sourceId + QStringLiteral(".") + CombinedBackend::raw(playlistId);
}

std::optional<SmartRules> SmartPlaylists::rulesOf(const CombinedBackend& backend, const ks::Playlist& playlist) const {
    if (preferences_)
        if (const std::optional<QString> kept = preferences_->getString(keyOf(backend, playlist.id))) {
            const QByteArray bytes = kept->toUtf8();
            // The last argument turns exceptions off: broken text gives a discarded value, and the
            // description is tried instead. The same happens when the copy parses but fromJson()
            // refuses it.
            const ordered_json decoded = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
            if (!decoded.is_discarded())
                if (auto rules = SmartRules::fromJson(decoded)) return rules;
        }
    return SmartRules::inSummary(playlist.summary);
}

// A playlist still to be made is judged by the first home, the one create() puts it in. With no
// homes there is no tag, and ownedBy() then lets tracks of every source through.
std::optional<QString> SmartPlaylists::homeTagOf(const CombinedBackend& backend, const std::optional<QString>& home) {
    if (home) return CombinedBackend::tagOf(*home);
    const QStringList homes = backend.playlistHomes();
    if (homes.isEmpty()) return std::nullopt;
    return homes.first();
}

QList<ks::Track> SmartPlaylists::pick(const CombinedBackend& backend, const SmartRules& rules,
                                      const QList<ks::Album>& albums, const std::optional<QString>& home,
                                      const QList<ks::Track>& tracks) {
    const auto reading = readingOf(albums, bookLibraries_ ? bookLibraries_() : QSet<QString>());
    const std::optional<QString> tag = homeTagOf(backend, home);
    QList<ks::Track> candidates;
    // Foreign tracks and books go before the rules see them, so they cannot use up places under
    // the limit.
    for (const ks::Track& track : tracks)
        if (ownedBy(track, tag) && !reading->isBook(track)) candidates.append(track);
    const ks::TimePoint now{std::chrono::milliseconds(clock_.nowMs())};
    return rules.pick(
        candidates, [&reading](const ks::Track& track) { return reading->albumOf(track); },
        [&reading](const ks::Track& track) { return reading->genresOf(track); }, random_, now);
}

QCoro::Task<QList<ks::Track>> SmartPlaylists::pickInSlices(const CombinedBackend& backend, SmartRules rules,
                                                           QList<ks::Album> albums, QList<ks::Track> tracks,
                                                           QList<ks::Track> current, std::optional<QString> home) {
    // The reading, the tag and the moment are taken once, before the first wait, so every track is
    // judged alike however long the pick runs. The backend is not touched after that.
    const auto reading = readingOf(albums, bookLibraries_ ? bookLibraries_() : QSet<QString>());
    const std::optional<QString> tag = homeTagOf(backend, home);
    const ks::TimePoint now{std::chrono::milliseconds(clock_.nowMs())};
    // Only the home's tracks, and no audiobook, are candidates. Named before they are awaited:
    // GCC 12 destroys a temporary inside a co_await twice.
    const SmartRules::Keep music = [tag, reading](const ks::Track& track) {
        // Handed on as a filter instead of run here, so that the book test over a large library is
        // spread over the slices too.
        return ownedBy(track, tag) && !reading->isBook(track);
    };
    const SmartRules::AlbumOf albumOf = [reading](const ks::Track& track) { return reading->albumOf(track); };
    const SmartRules::GenresOf genresOf = [reading](const ks::Track& track) { return reading->genresOf(track); };
    QCoro::Task<QList<ks::Track>> picking =
        rules.pickInSlices(std::move(tracks), albumOf, std::move(current), genresOf, random_, now, clock_, music);
    QList<ks::Track> picked = co_await std::move(picking);
    co_return picked;
}

// Refreshes of one playlist form a chain. While A runs, B takes A's place in refreshing_ and waits
// for A; C then takes B's place and waits for B. Each thus works on entries its forerunner has
// finished changing.
QCoro::Task<bool> SmartPlaylists::refresh(CombinedBackend& backend, ks::Playlist playlist, SmartRules rules,
                                          QList<ks::Album> albums, QList<ks::Track> tracks) {
    const QString id = playlist.id;
    const std::shared_ptr<SharedOutcome<bool>> before = refreshing_.value(id);
    const auto mine = std::make_shared<SharedOutcome<bool>>();
    // Must happen before the wait below: otherwise two callers arriving during the same run would
    // both wait for it and then run side by side.
    refreshing_.insert(id, mine);
    if (before) {
        QCoro::Task<bool> waiting = SharedOutcome<bool>::wait(before);
        // Only the end of the earlier run matters here, so its result is dropped.
        const bool ended = co_await std::move(waiting);
        Q_UNUSED(ended);
    }
    std::exception_ptr failure;
    bool changed = false;
    try {
        changed = co_await refreshNow(backend, std::move(playlist), std::move(rules), std::move(albums), std::move(tracks));
    } catch (...) {
        // Held back until the entry is cleared and the outcome finished; leaving at once would
        // keep the next refresh waiting for ever.
        failure = std::current_exception();
    }
    // A later refresh may have put its own outcome here by now, and that one must stay.
    if (refreshing_.value(id) == mine) refreshing_.remove(id);
    mine->finish(true);
    if (failure) std::rethrow_exception(failure);
    co_return changed;
}

QCoro::Task<bool> SmartPlaylists::refreshNow(CombinedBackend& backend, ks::Playlist playlist, SmartRules rules,
                                             QList<ks::Album> albums, QList<ks::Track> tracks) {
    // Without a single track of its source (offline, say), a refresh would empty the playlist.
    const std::optional<QString> tag = CombinedBackend::tagOf(playlist.id);
    if (!std::any_of(tracks.begin(), tracks.end(), [&tag](const ks::Track& track) { return ownedBy(track, tag); }))
        co_return false;
    // Read only now, after the wait in refresh(), so the plan starts from what the previous run
    // left.
    const QList<ks::PlaylistItem> items = co_await backend.playlistItems(playlist.id);
    QList<ks::Track> current;
    current.reserve(items.size());
    for (const ks::PlaylistItem& item : items) current.append(item.track);
    // The present tracks go along so that a random playlist keeps those that still match and is
    // not reshuffled at each refresh.
    const QList<ks::Track> picked =
        co_await pickInSlices(backend, std::move(rules), std::move(albums), std::move(tracks), current, playlist.id);
    const SmartChange change = SmartRules::planChange(items, picked);
    // One call after another, removals before additions. A call that throws ends the run with the
    // playlist partly changed, and the next refresh plans anew from the entries it then finds.
    for (const QString& itemId : change.remove) co_await backend.removeFromPlaylist(playlist.id, itemId);
    co_await add(backend, playlist.id, change.add);
    co_return !change.remove.isEmpty() || !change.add.isEmpty();
}

QCoro::Task<void> SmartPlaylists::add(CombinedBackend& backend, QString playlistId, QStringList trackIds) {
    // 450 ids go out as 200, 200 and 50; an empty list makes no call.
    for (qsizetype from = 0; from < trackIds.size(); from += addBatch) {
        const QStringList batch = trackIds.mid(from, addBatch);
        co_await backend.addToPlaylist(playlistId, batch);
    }
}

// Writes the copy in the preferences first, then the description, then reloads the store to see
// what the source made of it. The copy goes only when the description gives back the same rules,
// so a failure on the way leaves it in place. The result is empty when the reloaded store does not
// list the playlist.
QCoro::Task<std::optional<ks::Playlist>> SmartPlaylists::keepRules(CombinedBackend& backend, PlaylistsStore& store,
                                                                   QString playlistId, QString name, SmartRules rules) {
    const QString key = keyOf(backend, playlistId);
    const std::string written = rules.toJson().dump();
    if (preferences_) co_await preferences_->setUtf8String(key, written);
    try {
        // A source that refuses the description does not end the operation: the copy written above
        // still holds the rules.
        co_await backend.renamePlaylist(playlistId, name, rules.summary());
    } catch (...) {
        ks::debugLog(QStringLiteral("smart playlist rules not written to its description: ") +
                     ks::messageOf(std::current_exception()));
    }
    co_await store.load(backend, true);
    std::optional<ks::Playlist> found;
    for (const ks::Playlist& playlist : store.all())
        if (playlist.id == playlistId) found = playlist;
    if (found && preferences_) {
        const std::optional<SmartRules> described = SmartRules::inSummary(found->summary);
        // The source keeps the description as written: the copy is not needed.
        if (described && described->toJson().dump() == written) co_await preferences_->remove(key);
    }
    co_return found;
}

QCoro::Task<ks::Playlist> SmartPlaylists::create(CombinedBackend& backend, PlaylistsStore& store, QString name,
                                                 SmartRules rules, QList<ks::Track> tracks) {
    QStringList ids;
    ids.reserve(tracks.size());
    for (const ks::Track& track : tracks) ids.append(track.id);
    const QStringList homes = backend.playlistHomes();
    const std::optional<QString> home = homes.isEmpty() ? std::nullopt : std::optional<QString>(homes.first());
    // The first batch travels with the creation and add() sends the rest: of 450 ids, 200 go at
    // once, then 200 and 50.
    const QStringList first = ids.mid(0, addBatch), rest = ids.mid(addBatch);
    const ks::Playlist made = co_await store.create(backend, name, home, first);
    co_await add(backend, made.id, rest);
    const std::optional<ks::Playlist> kept = co_await keepRules(backend, store, made.id, name, std::move(rules));
    Q_EMIT changed();
    // Falls back to the playlist as created when the reloaded store does not list it.
    co_return kept.value_or(made);
}

QCoro::Task<ks::Playlist> SmartPlaylists::update(CombinedBackend& backend, PlaylistsStore& store, ks::Playlist playlist,
                                                 QString name, SmartRules rules, QList<ks::Album> albums,
                                                 QList<ks::Track> tracks) {
    // The rules are saved before the entries change, so a rulesOf() call during the refresh
    // already finds the new ones.
    const std::optional<ks::Playlist> kept = co_await keepRules(backend, store, playlist.id, name, rules);
    const bool refreshed = co_await refresh(backend, kept.value_or(playlist), rules, std::move(albums), std::move(tracks));
    Q_UNUSED(refreshed);
    // The load inside keepRules() came before the refresh, so the store has to read the playlist
    // again.
    co_await store.load(backend, true);
    Q_EMIT changed();
    for (const ks::Playlist& each : store.all())
        if (each.id == playlist.id) co_return each;
    co_return playlist;
}

QCoro::Task<void> SmartPlaylists::forget(const CombinedBackend& backend, QString playlistId) {
    // The backend is needed only to find the owning source for the key.
    if (preferences_) co_await preferences_->remove(keyOf(backend, playlistId));
}

} // namespace app
