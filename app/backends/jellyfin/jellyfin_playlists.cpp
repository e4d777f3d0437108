/*
 * Lists, creates, renames, deletes and edits playlists over the server's HTTP interface, and sends
 * pictures for items. A read pairs the server's items with the entries cached in playlistEntries_
 * and hands out shown ids, which later name the entry to remove or move. Reading, adding, removing
 * and moving entries go through serially under the playlist's id, because they work on that same
 * cached list. A removal or move works out the expected order before it asks the server for
 * anything, then lets settle compare; rewrite, which clears and refills, is the fallback.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QHash>

#include <algorithm>
#include <exception>

// The playlists of a Jellyfin or Emby source. The server's entry ids are not always unique (the
// same track twice may share one), so each entry gets a shown id of its own, carried from read
// to read while the tracks stand in the same order. Every change is read back until the server
// holds the expected order, and rewritten whole when it went astray.
namespace app {

namespace {

using Json = nlohmann::ordered_json;
using jellyfin::member;
using jellyfin::Query;

// Ids travel in the query string, so long lists are cut up to keep each request's address short:
// 250 ids make requests of 100, 100 and 50.
constexpr int batchSize = 100;
// Ten reads have nine pauses between them, so settle waits 9 * 150 = 1350 ms at most, besides the
// time the reads take.
constexpr int settleReads = 10;
constexpr int settleGapMs = 150;
constexpr int rewriteClearRounds = 3;
constexpr int rewriteCheckDelayMs = 500;

// Ids are compared as text, so one that arrives as a JSON number is written out: 42 becomes "42".
// Null gives an empty string.
QString textOrEmpty(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

QString trackIdOf(const Json& item) { return textOrEmpty(member(item, "Id")); }

// The item's "PlaylistItemId", or its "Id" when it has none.
QString entryIdOf(const Json& item) {
    const Json& entry = member(item, "PlaylistItemId");
    return entry.is_null() ? trackIdOf(item) : textOrEmpty(entry);
}

QString playlistItemsPath(const QString& playlistId) {
    return QStringLiteral("Playlists/") + jellyfin::segment(playlistId) + QStringLiteral("/Items");
}

// Compares track ids by position and ignores entry ids, because tracks just added have no known
// entry id yet and a rewrite may give every entry a new one. The size test also keeps the index in
// range for both lists.
template <typename Entries>
bool sameTracks(const Entries& entries, const QList<Json>& items) {
    if (entries.size() != items.size()) return false;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (trackIdOf(items[i]) != entries[i].trackId) return false;
    return true;
}

template <typename Entry>
QList<Entry> entriesFrom(const QList<Json>& items) {
    // Counted in a pass of its own, since the first of two equal ids needs its suffix as well.
    // Entry ids a, b, a are shown as "a~0", "b", "a~2".
    QHash<QString, int> counts;
    for (const Json& item : items) ++counts[entryIdOf(item)];
    QList<Entry> entries;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString entryId = entryIdOf(items[i]);
        const QString shown = counts.value(entryId) < 2 ? entryId : entryId + u'~' + QString::number(i);
        entries.append(Entry{shown, entryId, trackIdOf(items[i])});
    }
    return entries;
}

// The server's items paired with the entries known before: the known shown ids stay when the
// tracks stand in the same order, and an entry this backend added gets its "+" id now.
template <typename Entry>
QList<Entry> paired(const std::optional<QList<Entry>>& cached, const QList<Json>& items) {
    // With nothing cached, or with other tracks or another order, positions no longer tell which
    // entry is which, so the old shown ids are given up.
    if (!cached || !sameTracks(*cached, items)) return entriesFrom<Entry>(items);
    QList<Entry> entries;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString entryId = entryIdOf(items[i]);
        const Entry& known = (*cached)[i];
        // Only an entry appended by addToPlaylist lacks a shown id. Entry id 57 at position 3
        // becomes "+57~3", and later reads keep that text even when the entry has moved.
        const QString shown = known.shownId ? *known.shownId : u'+' + entryId + u'~' + QString::number(i);
        // The entry id comes from the server's answer, not from the cache: requests must name the
        // entry as the server knows it now, while the shown id stays steady for the caller.
        entries.append(Entry{shown, entryId, known.trackId});
    }
    return entries;
}

// The position of the entry with the shown id; failing that, of the one entry whose entry id is
// the shown id's part before its first "~".
template <typename Entry>
std::optional<qsizetype> findEntry(const QList<Entry>& entries, const QString& shownId) {
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].shownId == shownId) return i;
    // A caller may still hold "a~0" from a time when two entries shared the id a. If only one of
    // them is left it is now shown as "a", and the part before "~" finds it.
    const QString entryId = shownId.section(u'~', 0, 0);
    std::optional<qsizetype> only;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].entryId != entryId) continue;
        // A second match makes the id ambiguous. Giving nothing is better than changing the wrong
        // entry; callers treat it as an entry that is not there.
        if (only) return std::nullopt;
        only = i;
    }
    return only;
}

// Whether the server holds the entries from before a change, or one fewer, in another order.
template <typename Entry>
bool astray(const QList<Entry>& before, const QList<Json>& items) {
    // One fewer is allowed because a removal may have worked while the order went wrong. The order
    // itself is not looked at here: changePlaylist asks only after settle has found no match.
    if (items.size() != before.size() && items.size() != before.size() - 1) return false;
    // Counts per track, so that duplicates are matched one for one. With A, B, A before, the lists
    // B, A, A and B, A pass, while B, B, A fails on its second B.
    QHash<QString, int> left;
    for (const Entry& entry : before) ++left[entry.trackId];
    for (const Json& item : items) {
        // The lookup inserts a zero for a track that was not there before, so a foreign track
        // fails the test below.
        int& count = left[trackIdOf(item)];
        if (count == 0) return false;
        --count;
    }
    return true;
}

// Keeps order and duplicates, as rewrite fills the playlist from exactly this list.
template <typename Entry>
QStringList trackIdsOf(const QList<Entry>& entries) {
    QStringList ids;
    for (const Entry& entry : entries) ids.append(entry.trackId);
    return ids;
}

} // namespace

QCoro::Task<QList<ks::Playlist>> JellyfinBackend::playlists() {
    const Query query{{QStringLiteral("UserId"), userId_},
                      {QStringLiteral("IncludeItemTypes"), QStringLiteral("Playlist")},
                      {QStringLiteral("Recursive"), QStringLiteral("true")},
                      {QStringLiteral("SortBy"), QStringLiteral("SortName")},
                      {QStringLiteral("Fields"), QStringLiteral("ChildCount,Overview")}};
    const QList<Json> found = co_await items(QStringLiteral("Items"), query);
    QList<ks::Playlist> lists;
    // A playlist that states no media type is kept, since an absent value differs from "Video".
    for (const Json& object : found)
        if (jellyfin::textAt(object, "MediaType") != QStringLiteral("Video")) lists.append(jellyfin::playlistFrom(object));
    co_return lists;
}

// Reads the server's items without touching playlistEntries_, so settle, clearPlaylist and the
// checks can call it freely and decide for themselves what to cache.
QCoro::Task<QList<Json>> JellyfinBackend::entriesForCheck(QString playlistId) {
    co_return co_await items(playlistItemsPath(playlistId), bare());
}

QCoro::Task<QList<ks::PlaylistItem>> JellyfinBackend::playlistItems(QString playlistId) {
    // Both lists come from one read and run in parallel: entries[i] belongs to objects[i].
    struct Read {
        QList<Json> objects;
        PlaylistEntries entries;
    };
    // A coroutine lambda reaches its captures through the closure object, so the closure is a
    // named local that lives until the await below is over.
    const auto read = [this, playlistId]() -> QCoro::Task<Read> {
        const Query query{{QStringLiteral("UserId"), userId_},
                          {QStringLiteral("Fields"), trackFieldsValue() + QStringLiteral(",People")}};
        Read got;
        got.objects = co_await items(playlistItemsPath(playlistId), query);
        const auto cached = playlistEntries_.constFind(playlistId);
        // A copy, not a reference into the hash, because the insert below replaces the stored
        // list.
        const std::optional<PlaylistEntries> known =
            cached == playlistEntries_.constEnd() ? std::nullopt : std::optional<PlaylistEntries>(*cached);
        got.entries = paired(known, got.objects);
        playlistEntries_.insert(playlistId, got.entries);
        co_return got;
    };
    Read got = co_await serially(playlistId, read);
    std::vector<Json> objects(got.objects.begin(), got.objects.end());
    const QList<ks::Track> tracks = co_await tracksOfItems(std::move(objects));
    QList<ks::PlaylistItem> result;
    // tracksOfItems gives one track per object in the same order, which is what lets index i join
    // the two. After paired each entry has a shown id, so the empty fallback is only formal.
    for (qsizetype i = 0; i < tracks.size(); ++i) result.append({got.entries[i].shownId.value_or(QString()), tracks[i]});
    co_return result;
}

QCoro::Task<ks::Playlist> JellyfinBackend::createPlaylist(QString name, QStringList trackIds) {
    std::optional<Json> answer;
    // Emby's playlist is made empty here and filled in batches below; Jellyfin takes all the track
    // ids in the request body at once.
    if (emby()) {
        const Query query{{QStringLiteral("Name"), name},
                          {QStringLiteral("UserId"), userId_},
                          {QStringLiteral("MediaType"), QStringLiteral("Audio")}};
        answer = co_await send("POST", QStringLiteral("Playlists"), std::nullopt, query);
    } else {
        Json ids = Json::array();
        for (const QString& id : trackIds) ids.push_back(id.toStdString());
        const Json body{{"Name", name.toStdString()},
                        {"Ids", ids},
                        {"UserId", userId_.toStdString()},
                        {"MediaType", "Audio"}};
        answer = co_await send("POST", QStringLiteral("Playlists"), body);
    }
    // Without an id nothing could be filled or returned, so any other answer counts as a failure.
    if (!answer || !answer->is_object() || !member(*answer, "Id").is_string())
        throw ks::JsonFormatError(QStringLiteral("The server made no playlist"));
    const QString id = QString::fromStdString(member(*answer, "Id").get<std::string>());
    if (emby()) {
        // C++ allows no co_await inside a catch handler, so the exception is kept and the clean-up
        // runs after the block.
        std::exception_ptr failure;
        try {
            co_await addTracks(id, trackIds);
        } catch (...) {
            failure = std::current_exception();
        }
        // A playlist that could not be filled is deleted again, so that a failed creation does not
        // leave a partly filled one behind.
        if (failure) {
            try {
                co_await send("DELETE", QStringLiteral("Items/") + jellyfin::segment(id));
            } catch (const std::exception&) {
                // The add's failure is the one to report.
            }
            std::rethrow_exception(failure);
        }
    }
    // Built from the request rather than read back; the count is the number of ids asked for,
    // duplicates included.
    ks::Playlist made;
    made.id = id;
    made.title = name;
    made.trackCount = trackIds.size();
    co_return made;
}

QCoro::Task<void> JellyfinBackend::renamePlaylist(QString playlistId, QString name, std::optional<QString> summary) {
    // Jellyfin renames through the playlist's own address. An administrator with a summary goes on
    // to the item edit below, which writes the name a second time along with it; Emby uses the
    // item edit alone.
    if (!emby()) {
        const Json body{{"Name", name.toStdString()}};
        co_await send("POST", QStringLiteral("Playlists/") + jellyfin::segment(playlistId), body);
        // Only an administrator may store the summary, and only through the item itself.
        if (!summary || !administrator_) co_return;
    }
    // An absent summary leaves the stored text alone, while a present but empty one overwrites it.
    const ItemChange change = [name, summary](Json& item) {
        item["Name"] = name.toStdString();
        if (summary) item["Overview"] = summary->toStdString();
    };
    co_await editItem(playlistId, change);
}

// Reads the whole item, changes it in place and posts all of it back, so fields the change does
// not touch return as they were read.
QCoro::Task<void> JellyfinBackend::editItem(QString itemId, ItemChange change) {
    Json answer = co_await item(itemId);
    change(answer);
    co_await send("POST", QStringLiteral("Items/") + jellyfin::segment(itemId), answer);
}

QCoro::Task<void> JellyfinBackend::deletePlaylist(QString playlistId) {
    // Dropped before the request, hence also when the deletion fails; a later read then simply
    // builds new shown ids.
    playlistEntries_.remove(playlistId);
    co_await send("DELETE", QStringLiteral("Items/") + jellyfin::segment(playlistId));
}

// The batches go out one after another to keep the tracks in order. A failure in a later batch
// leaves the earlier ones added, which refill allows for. An empty list sends nothing.
QCoro::Task<void> JellyfinBackend::addTracks(QString playlistId, QStringList trackIds) {
    for (qsizetype start = 0; start < trackIds.size(); start += batchSize) {
        const Query query{{QStringLiteral("UserId"), userId_},
                          {QStringLiteral("Ids"), trackIds.mid(start, batchSize).join(u',')}};
        co_await send("POST", playlistItemsPath(playlistId), std::nullopt, query);
    }
}

QCoro::Task<void> JellyfinBackend::addToPlaylist(QString playlistId, QStringList trackIds) {
    if (trackIds.isEmpty()) co_return;
    const auto add = [this, playlistId, trackIds]() -> QCoro::Task<void> {
        const auto cached = playlistEntries_.constFind(playlistId);
        const std::optional<PlaylistEntries> before =
            cached == playlistEntries_.constEnd() ? std::nullopt : std::optional<PlaylistEntries>(*cached);
        co_await addTracks(playlistId, trackIds);
        // With no cached list no shown ids have been handed out that would need keeping, so there
        // is nothing to confirm.
        if (!before) co_return;
        PlaylistEntries expected = *before;
        // The new entries carry only their track ids. Once the server lists them in place, settle
        // pairs them and they receive entry ids and "+" ids.
        for (const QString& id : trackIds) expected.append(PlaylistEntry{std::nullopt, QString(), id});
        // Not confirmed: the cached list stays, and the next read finds other tracks and pairs afresh.
        co_await settle(playlistId, expected);
    };
    co_await serially(playlistId, add);
}

// Reads until the tracks stand as expected, the first time without a pause, and caches the entries
// only then. A mismatch to the end gives false instead of an exception, because an add can live
// with it and a removal or move has a fallback.
QCoro::Task<bool> JellyfinBackend::settle(QString playlistId, PlaylistEntries expected) {
    for (int read = 0; read < settleReads; ++read) {
        if (read > 0) co_await clock_.sleep(settleGapMs);
        const QList<Json> answer = co_await entriesForCheck(playlistId);
        if (sameTracks(expected, answer)) {
            playlistEntries_.insert(playlistId, paired(std::optional<PlaylistEntries>(expected), answer));
            co_return true;
        }
    }
    co_return false;
}

QCoro::Task<void> JellyfinBackend::removeFromPlaylist(QString playlistId, QString itemId) {
    const auto change = [this, playlistId, itemId]() {
        return changePlaylist(playlistId, PlaylistChange::remove, itemId, std::nullopt);
    };
    co_await serially(playlistId, change);
}

// No afterItemId means the front of the playlist.
QCoro::Task<void> JellyfinBackend::movePlaylistItem(QString playlistId, QString itemId, std::optional<QString> afterItemId) {
    const auto change = [this, playlistId, itemId, afterItemId]() {
        return changePlaylist(playlistId, PlaylistChange::move, itemId, afterItemId);
    };
    co_await serially(playlistId, change);
}

QCoro::Task<void> JellyfinBackend::changePlaylist(QString playlistId, PlaylistChange kind, QString shownId,
                                                  std::optional<QString> afterShownId) {
    // Read afresh because the request below needs the server's present entry ids and positions.
    const QList<Json> current = co_await entriesForCheck(playlistId);
    const auto cached = playlistEntries_.constFind(playlistId);
    const std::optional<PlaylistEntries> known =
        cached == playlistEntries_.constEnd() ? std::nullopt : std::optional<PlaylistEntries>(*cached);
    const PlaylistEntries entries = paired(known, current);
    playlistEntries_.insert(playlistId, entries);

    // An entry that is no longer there has nothing left to change.
    const std::optional<qsizetype> at = findEntry(entries, shownId);
    if (!at) co_return;
    const PlaylistEntry affected = entries[*at];
    PlaylistEntries expected = entries;
    // The target is counted in the list without the moved entry. Moving A behind C in A, B, C, D
    // leaves B, C, D; C is at 1, so A goes to 2 and the result is B, C, A, D.
    expected.removeAt(*at);
    QByteArray method;
    QString path;
    Query query;
    if (kind == PlaylistChange::remove) {
        method = "DELETE";
        path = playlistItemsPath(playlistId);
        query = {{QStringLiteral("EntryIds"), affected.entryId}};
    } else {
        qsizetype to = 0;
        if (afterShownId) {
            const std::optional<qsizetype> after = findEntry(expected, *afterShownId);
            // If the entry to follow has gone, the target place is unknown and the playlist stays
            // as it is.
            if (!after) co_return;
            to = *after + 1;
        }
        expected.insert(to, affected);
        method = "POST";
        path = playlistItemsPath(playlistId) + u'/' + jellyfin::segment(affected.entryId) + QStringLiteral("/Move/") +
               QString::number(to);
    }

    const qsizetype sharing = std::count_if(entries.begin(), entries.end(),
                                            [&affected](const PlaylistEntry& e) { return e.entryId == affected.entryId; });
    // An entry id that several entries share cannot name one of them: the playlist is written anew.
    if (sharing <= 1)
        co_await send(method, path, std::nullopt, query);
    else
        co_await rewrite(playlistId, trackIdsOf(expected));
    if (co_await settle(playlistId, expected)) co_return;

    const QList<Json> now = co_await entriesForCheck(playlistId);
    // Rewriting is limited to a playlist that holds the same tracks, or one fewer. If something
    // else has changed it meanwhile, say by adding a track, clearing it would wipe out that
    // change, so the error is reported instead.
    if (astray(entries, now)) {
        co_await rewrite(playlistId, trackIdsOf(expected));
        if (co_await settle(playlistId, expected)) co_return;
    }
    // The cached list no longer matches anything confirmed; without it the next read starts from
    // the server's own entries.
    playlistEntries_.remove(playlistId);
    throw ks::Error(kind == PlaylistChange::remove
                        ? QStringLiteral("The server did not confirm the removal from the playlist; the playlist "
                                         "is shown as the server now holds it.")
                        : QStringLiteral("The server did not confirm the move within the playlist; the playlist is "
                                         "shown as the server now holds it."));
}

// Empties the playlist; gives the tracks it held before, in order.
QCoro::Task<QStringList> JellyfinBackend::clearPlaylist(QString playlistId) {
    QStringList before;
    for (int round = 0; round < rewriteClearRounds; ++round) {
        const QList<Json> held = co_await entriesForCheck(playlistId);
        // Only the first round sees the full playlist; later rounds find leftovers, which must not
        // be added to the list used for putting tracks back.
        if (round == 0)
            for (const Json& item : held) before.append(trackIdOf(item));
        if (held.isEmpty()) break;
        // Entries that share an id are named once, and one request is meant to cover them; the
        // next round's read shows whether any remain.
        QStringList entryIds;
        for (const Json& item : held)
            if (const QString id = entryIdOf(item); !entryIds.contains(id)) entryIds.append(id);
        for (qsizetype start = 0; start < entryIds.size(); start += batchSize) {
            const Query query{{QStringLiteral("EntryIds"), entryIds.mid(start, batchSize).join(u',')}};
            co_await send("DELETE", playlistItemsPath(playlistId), std::nullopt, query);
        }
    }
    co_return before;
}

// The playlist is cleared and filled anew. When the new entries cannot all be added, the
// entries it held before are put back, so that a failed change loses no entry.
QCoro::Task<void> JellyfinBackend::rewrite(QString playlistId, QStringList wanted) {
    const QStringList before = co_await clearPlaylist(playlistId);
    std::exception_ptr failure;
    try {
        co_await refill(playlistId, wanted, true);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // The failed fill may have left some of the wanted tracks, so the playlist is cleared
        // again before the old ones return.
        co_await clearPlaylist(playlistId);
        co_await addTracks(playlistId, before);
    } catch (...) {
        // What the server holds is now unknown, so no cached order may stand for it.
        playlistEntries_.remove(playlistId);
        ks::debugLog(QStringLiteral("jellyfin playlist restore failed: %1").arg(ks::messageOf(std::current_exception())));
        throw ks::Error(QStringLiteral("%1 The playlist could not be written anew, and its %2 entries could not all be "
                                       "put back.")
                            .arg(ks::messageOf(failure))
                            .arg(before.size()));
    }
    // Thrown although the old tracks are back, since the requested change did not happen. The text
    // begins with the reason the fill failed.
    throw ks::Error(QStringLiteral("%1 The change was not made: the playlist keeps its %2 entries as they were.")
                        .arg(ks::messageOf(failure))
                        .arg(before.size()));
}

// Adds the tracks to the emptied playlist. A refused add may have been done all the same: after
// a pause the playlist is read, and what is missing is added, or once more it is written anew.
QCoro::Task<void> JellyfinBackend::refill(QString playlistId, QStringList wanted, bool retry) {
    std::exception_ptr failure;
    try {
        co_await addTracks(playlistId, wanted);
    } catch (...) {
        failure = std::current_exception();
    }
    // On the second fill a refused add ends the attempt, and rewrite puts the old tracks back.
    if (failure && !retry) std::rethrow_exception(failure);
    co_await clock_.sleep(rewriteCheckDelayMs);
    const QList<Json> held = co_await entriesForCheck(playlistId);
    // If A, B, C, D are wanted and A, B are held, only C, D are added. If all four are held the
    // rest is empty and no request is sent; an empty playlist gets everything.
    bool prefix = held.size() <= wanted.size();
    for (qsizetype i = 0; prefix && i < held.size(); ++i) prefix = trackIdOf(held[i]) == wanted[i];
    if (prefix) {
        co_await addTracks(playlistId, wanted.mid(held.size()));
    } else if (retry) {
        // The inner call passes false, so there is at most one more clearing and the recursion
        // ends there.
        co_await clearPlaylist(playlistId);
        co_await refill(playlistId, wanted, false);
    }
    // A second fill that still finds another order leaves it to the caller's check.
}

QCoro::Task<void> JellyfinBackend::setPlaylistCover(QString playlistId, QByteArray picture) {
    co_await setImage(playlistId, picture, QStringLiteral("Primary"));
}

QCoro::Task<void> JellyfinBackend::setImage(QString itemId, QByteArray picture, QString kind) {
    // The type is told from the picture's first bytes; whatever matches none of the known
    // signatures is sent as JPEG.
    QByteArray type = "image/jpeg";
    // The cast matters where char is signed: the byte 0x89 would read as -119 there and never
    // equal 137.
    if (picture.size() > 4 && static_cast<unsigned char>(picture[0]) == 0x89 && picture.mid(1, 3) == "PNG")
        type = "image/png";
    else if (picture.size() >= 12 && picture.startsWith("RIFF") && picture.mid(8, 4) == "WEBP")
        type = "image/webp";
    else if (picture.startsWith("GIF8"))
        type = "image/gif";
    const QString path = QStringLiteral("Items/") + jellyfin::segment(itemId) + QStringLiteral("/Images/") + kind;
    Headers headers = this->headers();
    headers.append(qMakePair(QByteArray("Content-Type"), type));
    // The body is the picture in base64 text, while the Content-Type header still names the
    // picture's own format.
    const jellyfin::Answer answer = co_await jellyfin::exchange(*http_, "POST", uri(path), headers, picture.toBase64());
    if (answer.status < 200 || answer.status > 299) throw JellyfinHttpException(path, answer.status);
}

} // namespace app
