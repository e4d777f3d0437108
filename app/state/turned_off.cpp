/*
 * Keeps the items that are turned off, in memory under tagged ids and in the preferences as one
 * JSON array per source under raw ids. useBackend fills the memory from the preferences; set and
 * moveArtist change the memory, save the sources they touched, emit changed and then report
 * through the change hook. applyRemote goes the other way: it edits the stored arrays, then the
 * memory, and does not report back through that hook. Artist questions are answered from an index
 * that reindex derives from the items, so a change to the items must be followed by reindex before
 * anyone asks.
 */
#include "app/state/turned_off.h"

#include "app/state/preferences.h"
#include "app/state/stored_text.h"
#include "app/state/stored_value.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QSet>

namespace app {
namespace {

using nlohmann::ordered_json;

// Joins a source tag and a raw id: tag "a" and raw id "12" give "a~12". Splitting uses the first
// separator, so a raw id may contain further ones.
const QString separator = QStringLiteral("~");

QString prefKey(const QString& sourceId) {
    return QStringLiteral("playback.off.") + sourceId;
}

// Names are matched without regard to case or outer blanks: " Foo " and "foo" are the same.
QString normalised(const QString& name) {
    return name.trimmed().toLower();
}

// Runs a store write without waiting for it; a failure only reaches the debug log.
QCoro::Task<void> logFailure(QCoro::Task<void> write) {
    // The write was moved into this coroutine's frame, so it lives on until it ends although the
    // callers drop the returned task.
    try {
        co_await std::move(write);
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("turned-off list save failed: ") + ks::messageOf(failure));
    }
}

std::function<QString(const QString&)> taggedFor(const QString& tag) {
    // The tag is captured by copy, so the function stays usable after the caller's string is gone.
    // An empty tag leaves ids as they are.
    return [tag](const QString& raw) { return tag.isEmpty() ? raw : tag + separator + raw; };
}

// The stored array under a source's key; throws a sentence when it cannot be read.
ordered_json storedList(const Preferences& preferences, const QString& sourceId) {
    const auto stored = preferences.getString(prefKey(sourceId));
    if (!stored) {
        // A key that exists but gives no string holds a value of another type; that is an error,
        // whereas an absent key is simply an empty list.
        if (preferences.contains(prefKey(sourceId))) throw ks::Error(QStringLiteral("not a text"));
        return ordered_json::array();
    }
    const QByteArray bytes = stored->toUtf8();
    // With exceptions turned off the parser returns a discarded value for bad input, which the
    // next line turns into the error that callers log.
    ordered_json decoded = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (decoded.is_discarded()) throw ks::Error(QStringLiteral("not JSON"));
    if (!decoded.is_array()) throw ks::Error(QStringLiteral("not a JSON array"));
    return decoded;
}

} // namespace

OffItem OffItem::track(const ks::Track& track) {
    OffItem item;
    item.kind = ks::ItemKind::track;
    item.id = track.id;
    item.name = track.title;
    QString detail = track.artistName;
    // The album is joined on only when its title is not blank, so the detail is "Artist · Album"
    // or just the artist.
    if (!track.albumTitle.trimmed().isEmpty()) detail += QStringLiteral(" · ") + track.albumTitle;
    item.detail = detail;
    return item;
}

OffItem OffItem::album(const ks::Album& album) {
    OffItem item;
    item.kind = ks::ItemKind::album;
    item.id = album.id;
    item.name = album.name();
    item.detail = album.artistName;
    return item;
}

// Given to leavesOut as the picked ids, this lifts the marks of the album and of its main artist.
// A track turned off by itself, or one by another artist who is off, is still left out.
QSet<QString> albumPick(const ks::Album& album) {
    QSet<QString> ids{album.id};
    if (album.artistId) ids.insert(*album.artistId);
    return ids;
}

// The caller passes the id already stripped of its tag, while the library is stripped here through
// untag. Detail and library are written only when present.
ordered_json OffItem::toJson(const QString& storedId, const std::function<QString(const QString&)>& untag) const {
    ordered_json json = ordered_json::object();
    json["k"] = ks::toString(kind).toStdString();
    json["i"] = storedId.toStdString();
    json["n"] = name.toStdString();
    if (detail) json["d"] = detail->toStdString();
    if (library) json["l"] = untag(*library).toStdString();
    return json;
}

// Reverses toJson: "i" and "l" get the source's tag back. Kind, id and name are required and must
// be strings, and an unknown kind gives nothing; a detail or library of the wrong type is merely
// ignored.
std::optional<OffItem> OffItem::fromJson(const ordered_json& json, const std::function<QString(const QString&)>& tagged) {
    if (!json.is_object()) return std::nullopt;
    const auto k = json.find("k"), i = json.find("i"), n = json.find("n");
    if (k == json.end() || !k->is_string() || i == json.end() || !i->is_string() || n == json.end() || !n->is_string())
        return std::nullopt;
    const auto kind = ks::itemKindFromString(storedText(*k));
    if (!kind) return std::nullopt;
    OffItem item;
    item.kind = *kind;
    item.id = tagged(storedText(*i));
    item.name = storedText(*n);
    if (const auto d = json.find("d"); d != json.end() && d->is_string()) item.detail = storedText(*d);
    if (const auto l = json.find("l"); l != json.end() && l->is_string()) item.library = tagged(storedText(*l));
    return item;
}

TurnedOff::TurnedOff(Preferences* preferences, QObject* parent) : QObject(parent), preferences_(preferences) {}

TurnedOff::~TurnedOff() = default;

void TurnedOff::setMadeUpParts(std::function<std::optional<MadeUpArtistParts>(const QString&)> parts) {
    madeUpParts_ = std::move(parts);
    // The index takes names and libraries from these parts, so artists already turned off must be
    // indexed again.
    reindex();
}

std::optional<QString> TurnedOff::tagOf(const QString& id) {
    const qsizetype at = id.indexOf(separator);
    // A separator at the very start leaves no tag: "~5" has none, while "a~5" has "a".
    if (at <= 0) return std::nullopt;
    return id.left(at);
}

QString TurnedOff::storeTagOf(const QString& id) const {
    // In a library with an untagged source a separator is just part of the raw id, so "x~5" must
    // not be read as source "x".
    if (sourceIds_.contains(QString())) return QString();
    return tagOf(id).value_or(QString());
}

QString TurnedOff::rawOf(const QString& id, const QString& tag) const {
    if (tag.isEmpty()) return id;
    const qsizetype at = id.indexOf(separator);
    // Cuts at the first separator only: "a~b~c" gives "b~c".
    return at > 0 ? id.mid(at + 1) : id;
}

void TurnedOff::put(const OffKey& key, const OffItem& item) {
    // A key that is already there keeps its place and only has its item replaced. The order list
    // and the map must hold the same keys, which is why changes go through put and drop.
    if (!items_.contains(key)) order_.append(key);
    items_.insert(key, item);
}

bool TurnedOff::drop(const OffKey& key) {
    if (!items_.remove(key)) return false;
    order_.removeOne(key);
    return true;
}

void TurnedOff::useBackend(const SourceIds& sourceIds, bool notify) {
    sourceIds_ = sourceIds;
    items_.clear();
    order_.clear();
    if (preferences_) {
        for (const auto& [tag, sourceId] : sourceIds_) {
            // Sources without a stored list are passed over, so they contribute no items.
            if (!preferences_->contains(prefKey(sourceId))) continue;
            try {
                // Elements that fromJson does not accept are skipped one by one; only a list
                // unreadable as a whole ends in the handler below.
                const ordered_json list = storedList(*preferences_, sourceId);
                const auto tagged = taggedFor(tag);
                for (const ordered_json& element : list)
                    if (auto item = OffItem::fromJson(element, tagged)) put({item->kind, item->id}, *item);
            } catch (const std::exception& failure) {
                // Kept aside so that the next save of this source does not write over it.
                ks::debugLog(QStringLiteral("turned-off list for %1 unreadable: %2").arg(sourceId, ks::messageOf(failure)));
                setAsideStored(*preferences_, prefKey(sourceId));
            }
        }
    }
    reindex();
    // A caller that passes notify as false gets the new state without the signal.
    if (notify) Q_EMIT changed();
}

bool TurnedOff::isOff(ks::ItemKind kind, const QString& id) const {
    // Looks for the item's own mark only; a track whose album or artist is off is not found here
    // but through offBy.
    return items_.contains({kind, id});
}

QList<OffItem> TurnedOff::items() const {
    QList<OffItem> all;
    all.reserve(order_.size());
    for (const OffKey& key : order_) all.append(items_.value(key));
    return all;
}

QList<TurnedOffChange> TurnedOff::storedIn(const Preferences& preferences) {
    const QString prefix = QStringLiteral("playback.off.");
    QList<TurnedOffChange> changes;
    // Goes by the stored keys, not by the sources of the current library, so lists of other
    // sources are included. Ids stay raw and each change carries the stored element whole.
    for (const QString& key : preferences.keys()) {
        if (!key.startsWith(prefix)) continue;
        const QString sourceId = key.mid(prefix.size());
        try {
            for (const ordered_json& element : storedList(preferences, sourceId)) {
                if (!element.is_object()) continue;
                const auto k = element.find("k"), i = element.find("i");
                if (k == element.end() || !k->is_string() || i == element.end() || !i->is_string()) continue;
                const auto kind = ks::itemKindFromString(storedText(*k));
                if (!kind) continue;
                changes.append(TurnedOffChange{storedText(*i), *kind, sourceId, element});
            }
        } catch (const std::exception& failure) {
            // An unreadable list is only logged here and stays where it is, as the preferences are
            // read-only in this method.
            ks::debugLog(QStringLiteral("turned-off list for %1 unreadable: %2").arg(sourceId, ks::messageOf(failure)));
        }
    }
    return changes;
}

void TurnedOff::reindex() {
    artistCount_ = 0;
    artistIds_.clear();
    namesByLibrary_.clear();
    // The remembered name lookups depend on the set of artists, so they are dropped with the
    // index; kept ones could name an artist who is on again.
    lookupsByLibrary_.clear();
    for (const OffKey& key : order_) {
        if (key.first != ks::ItemKind::artist) continue;
        const OffItem& item = items_[key];
        ++artistCount_;
        artistIds_.insert(item.id);
        const std::optional<MadeUpArtistParts> parts = madeUpParts_ ? madeUpParts_(item.id) : std::nullopt;
        QString library;
        // The item's own library comes first, then the one from its made-up parts: id "a~x" with
        // parts of library "3" gives "a~3". With neither, the library stays empty and the name
        // counts in every library.
        if (item.library) library = *item.library;
        else if (parts) library = tagOf(item.id).value_or(QString()) + separator + parts->library;
        QHash<QString, QString>& names = namesByLibrary_[library];
        names.insert(normalised(item.name), item.id);
        // Both the stored name and the one in the parts lead to the artist, so either spelling in
        // a track is matched.
        if (parts) names.insert(normalised(parts->name), item.id);
        // The mere presence of an entry tells offByName that this library has turned-off artists
        // of its own; libraries without one take the shorter path there.
        if (!library.isEmpty() && !lookupsByLibrary_.contains(library)) lookupsByLibrary_.insert(library, {});
    }
    namesWithoutLibrary_ = namesByLibrary_.value(QString());
}

std::optional<QString> TurnedOff::offByName(const QString& library, const QString& name) const {
    const auto lookups = lookupsByLibrary_.find(library);
    // No artist of this library is off, so only the names without a library can match, and nothing
    // is remembered for it.
    if (lookups == lookupsByLibrary_.end()) {
        if (namesWithoutLibrary_.isEmpty()) return std::nullopt;
        const auto it = namesWithoutLibrary_.constFind(normalised(name));
        if (it == namesWithoutLibrary_.constEnd()) return std::nullopt;
        return *it;
    }
    if (const auto known = lookups->constFind(name); known != lookups->constEnd()) {
        // An empty text records an earlier miss, which spares folding and searching the same name
        // again.
        if (known->isEmpty()) return std::nullopt;
        return *known;
    }
    const QString folded = normalised(name);
    QString found = namesByLibrary_.value(library).value(folded);
    // A name from the track's own library wins over the same name without a library.
    if (found.isEmpty()) found = namesWithoutLibrary_.value(folded);
    // The memory is emptied as a whole rather than trimmed; it can hold one entry more than the
    // limit before that happens.
    if (lookups->size() > lookupLimit) lookups->clear();
    lookups->insert(name, found);
    if (found.isEmpty()) return std::nullopt;
    return found;
}

bool TurnedOff::wanted(const QString& id, const QSet<QString>& except, const std::optional<QSet<OffKey>>& only) const {
    // The exceptions remove artists from the answer; the optional set, when given, narrows it to
    // the artists it holds.
    return artistIds_.contains(id) && !except.contains(id) && (!only || only->contains({ks::ItemKind::artist, id}));
}

std::optional<QString> TurnedOff::offNamed(const QString& library, const QString& name, const QSet<QString>& except,
                                           const std::optional<QSet<OffKey>>& only) const {
    const std::optional<QString> id = offByName(library, name);
    if (id && wanted(*id, except, only)) return id;
    return std::nullopt;
}

std::optional<QString> TurnedOff::offAmong(const QList<ks::ArtistRef>& refs, const QString& library,
                                           const QSet<QString>& except, const std::optional<QSet<OffKey>>& only,
                                           const std::optional<QString>& skipId) const {
    for (const ks::ArtistRef& ref : refs) {
        // The skip id must be tested for presence first: two empty optionals compare equal, so
        // without that test refs with no id would be skipped when no skip id is given.
        if (skipId && ref.id == skipId) continue;
        if (ref.id) {
            if (wanted(*ref.id, except, only)) return ref.id; // an artist with an id is matched by id only
        } else if (auto found = offNamed(library, ref.name, except, only)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<QString> TurnedOff::artistOffFor(const ks::Track& track, const QSet<QString>& except,
                                               const std::optional<QSet<OffKey>>& only) const {
    // Spares the name lookups for each track while no artist is off.
    if (artistCount_ == 0) return std::nullopt;
    const QString& library = track.library.id;
    // Asks from the cheapest test on: the main artist's id, then the track's artists, then the
    // album's artists. The first that matches is returned.
    if (track.artistId && wanted(*track.artistId, except, only)) return track.artistId;
    // The plain artist name is used only when the track has no list of artists.
    if (track.artists.isEmpty()) {
        if (auto found = offNamed(library, track.artistName, except, only)) return found;
    } else if (auto found = offAmong(track.artists, library, except, only, std::nullopt)) {
        return found;
    }
    // The main artist's id was tested above, so it is skipped among the album artists.
    return offAmong(track.albumArtists, library, except, only, track.artistId);
}

bool TurnedOff::albumOff(const ks::Album& album) const {
    if (isOff(ks::ItemKind::album, album.id)) return true;
    if (artistCount_ == 0) return false;
    if (album.artistId && artistIds_.contains(*album.artistId)) return true;
    for (const ks::ArtistRef& ref : album.artists) {
        // As for tracks, an artist with an id is matched by the id and one without by name within
        // the album's library.
        if (ref.id ? artistIds_.contains(*ref.id) : offByName(album.library.id, ref.name).has_value()) return true;
    }
    return false;
}

std::optional<ks::ItemKind> TurnedOff::offBy(const ks::Track& track) const {
    // The narrowest mark is reported first: a track that is off itself, on an album that is off
    // too, gives track.
    if (isOff(ks::ItemKind::track, track.id)) return ks::ItemKind::track;
    if (track.albumId && isOff(ks::ItemKind::album, *track.albumId)) return ks::ItemKind::album;
    if (artistOffFor(track, {})) return ks::ItemKind::artist;
    return std::nullopt;
}

void TurnedOff::moveArtist(const QString& oldId, const QString& newId, const QString& newName, bool intoExisting) {
    const OffKey oldKey{ks::ItemKind::artist, oldId};
    const auto found = items_.constFind(oldKey);
    if (found == items_.constEnd()) return;
    // A copy, because drop removes the entry that the iterator points to.
    const OffItem old = *found;
    drop(oldKey);
    QList<QString> tags{storeTagOf(oldId)};
    QList<std::pair<OffItem, bool>> told{{old, false}};
    // Merging into another existing artist just drops the old mark and does not turn that artist
    // off. With the same id on both sides it is a rename, so the mark must be put back under the
    // new name.
    if (!intoExisting || oldId == newId) {
        OffItem moved;
        moved.kind = ks::ItemKind::artist;
        moved.id = newId;
        moved.name = newName;
        moved.library = old.library;
        put({ks::ItemKind::artist, newId}, moved);
        // When the new id belongs to another source, both stored lists change and both have to be
        // saved.
        if (const QString tag = storeTagOf(newId); !tags.contains(tag)) tags.append(tag);
        told.append({moved, true});
    }
    reindex();
    save(tags);
    Q_EMIT changed();
    // The removal is told before the addition; after a rename both concern the same id, so in the
    // other order the removal would come last.
    tell(told);
}

bool TurnedOff::leavesOut(const ks::Track& track, const QSet<QString>& picked) const {
    if (items_.isEmpty()) return false;
    // A track picked by itself is kept whatever else is off, so this comes before the test of its
    // own mark.
    if (picked.contains(track.id)) return false;
    if (isOff(ks::ItemKind::track, track.id)) return true;
    if (track.albumId && isOff(ks::ItemKind::album, *track.albumId) && !picked.contains(*track.albumId)) return true;
    // The picked ids serve as exceptions here, so a picked artist does not leave out the track,
    // but another turned-off artist on it still does.
    return artistOffFor(track, picked).has_value();
}

void TurnedOff::set(const QList<OffItem>& items, bool off) {
    QList<OffKey> changedKeys;
    QSet<OffKey> changedSet;
    for (const OffItem& item : items) {
        const OffKey key{item.kind, item.id};
        // An item already in the wanted state is passed over, so a duplicate in the list counts
        // once and a repeated call changes nothing.
        if (items_.contains(key) == off || changedSet.contains(key)) continue;
        if (off) put(key, item);
        else drop(key);
        changedKeys.append(key);
        changedSet.insert(key);
    }
    if (changedKeys.isEmpty()) return;
    // Comes before the signal and the hooks, so that whoever asks in response gets answers from
    // the new index.
    reindex();
    QList<QString> tags;
    // Several items of one source give its tag once, so its list is written once.
    for (const OffKey& key : changedKeys)
        if (const QString tag = storeTagOf(key.second); !tags.contains(tag)) tags.append(tag);
    save(tags);
    Q_EMIT changed();
    // The player hears only of items being turned off, not of those turned on again.
    if (off && playerHook_) playerHook_(changedKeys);
    QList<std::pair<OffItem, bool>> pairs;
    for (const OffItem& item : items)
        if (changedSet.contains({item.kind, item.id})) pairs.append({item, off});
    tell(pairs);
}

void TurnedOff::writeList(const QString& sourceId, const ordered_json& list) {
    if (!preferences_) return;
    // An empty list removes the key instead of storing "[]"; reading an absent key gives an empty
    // list again.
    if (list.empty()) logFailure(preferences_->remove(prefKey(sourceId)));
    else logFailure(preferences_->setString(prefKey(sourceId), QString::fromStdString(list.dump())));
}

void TurnedOff::save(const QList<QString>& tags) {
    for (const QString& tag : tags) {
        const auto source = sourceIds_.find(tag);
        // Items whose tag matches no current source stay in memory only.
        if (source == sourceIds_.end()) continue;
        const auto untag = [this, &tag](const QString& id) { return rawOf(id, tag); };
        ordered_json list = ordered_json::array();
        // Writes the source's whole list afresh from memory, in the order the items were turned
        // off, which loading then restores.
        for (const OffKey& key : order_)
            if (storeTagOf(key.second) == tag) {
                const OffItem& item = items_[key];
                list.push_back(item.toJson(rawOf(item.id, tag), untag));
            }
        writeList(source->second, list);
    }
}

void TurnedOff::tell(const QList<std::pair<OffItem, bool>>& pairs) {
    if (!changeHook_) return;
    QList<TurnedOffChange> changes;
    for (const auto& [item, off] : pairs) {
        const QString tag = storeTagOf(item.id);
        const auto source = sourceIds_.find(tag);
        if (source == sourceIds_.end()) continue;
        TurnedOffChange change;
        change.id = rawOf(item.id, tag);
        change.kind = item.kind;
        change.source = source->second;
        // The value carries the stored form for an item turned off; without a value the change
        // means turned on again.
        if (off) change.value = item.toJson(change.id, [this, &tag](const QString& id) { return rawOf(id, tag); });
        changes.append(std::move(change));
    }
    // The hook is not called with an empty list, which happens when none of the items belongs to a
    // current source.
    if (!changes.isEmpty()) changeHook_(changes);
}

void TurnedOff::applyRemote(const QList<TurnedOffChange>& changes) {
    // Group by source, in order of first appearance.
    QList<QString> sources;
    QHash<QString, QList<TurnedOffChange>> groups;
    for (const TurnedOffChange& change : changes) {
        if (!groups.contains(change.source)) sources.append(change.source);
        groups[change.source].append(change);
    }
    QHash<QString, QString> tagOfSource;
    // If two tags share a source id, the first in source order is used.
    for (const auto& [tag, sourceId] : sourceIds_)
        if (!tagOfSource.contains(sourceId)) tagOfSource.insert(sourceId, tag);

    bool anyChange = false;
    QList<OffKey> added;
    for (const QString& source : sources) {
        const QList<TurnedOffChange>& group = groups[source];
        ordered_json list = ordered_json::array();
        if (preferences_) {
            try {
                for (const ordered_json& element : storedList(*preferences_, source))
                    if (element.is_object()) list.push_back(element);
            } catch (const std::exception& failure) {
                ks::debugLog(QStringLiteral("turned-off list for %1 unreadable: %2").arg(source, ks::messageOf(failure)));
                setAsideStored(*preferences_, prefKey(source));
                list = ordered_json::array();
            }
        }
        // Each change first removes the entries of the same kind and id and then appends its own
        // value, if it has one. So the last change to an item wins: off followed by on leaves no
        // entry.
        for (const TurnedOffChange& change : group) {
            const std::string kindName = ks::toString(change.kind).toStdString(), id = change.id.toStdString();
            ordered_json kept = ordered_json::array();
            for (ordered_json& element : list) {
                const auto k = element.find("k"), i = element.find("i");
                const bool same = k != element.end() && *k == kindName && i != element.end() && *i == id;
                if (!same) kept.push_back(std::move(element));
            }
            if (change.value) kept.push_back(*change.value);
            list = std::move(kept);
        }
        // Written before the check below, so the stored list of a source outside the current
        // library is brought up to date too.
        writeList(source, list);

        const auto tag = tagOfSource.constFind(source);
        if (tag == tagOfSource.constEnd()) continue; // not a source of this library: memory is not touched
        const auto tagged = taggedFor(*tag);
        for (const TurnedOffChange& change : group) {
            // Changes carry raw ids, whereas the memory is keyed by tagged ones: "12" from the
            // source tagged "a" is looked up as "a~12".
            const OffKey key{change.kind, tagged(change.id)};
            const std::optional<OffItem> item = change.value ? OffItem::fromJson(*change.value, tagged) : std::nullopt;
            if (!item) {
                if (drop(key)) anyChange = true;
            } else if (!items_.contains(key)) {
                // Only an item that was not yet off is added and passed to the player; one already
                // off keeps what memory holds.
                put(key, *item);
                added.append(key);
                anyChange = true;
            }
        }
    }
    // The stored lists have been written by now; index, signal and player are needed only when the
    // memory changed.
    if (!anyChange) return;
    reindex();
    Q_EMIT changed();
    if (!added.isEmpty() && playerHook_) playerHook_(added);
}

} // namespace app
