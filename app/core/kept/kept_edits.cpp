/*
 * A metadata edit is divided between the source that owns the items and the local tag store:
 * fields the source can edit go to it, the rest are kept here. Track edits may then carry over to
 * their albums, through followArtists for a changed artist and keepOnAlbums for a kept album
 * artist. Both end in editAlbumArtist, which calls updateMetadata again with an album edit; as the
 * follow-up steps act on track edits alone, the recursion stops there. What the follow-up needs
 * from before the change is read before anything is written.
 */
#include "app/core/kept/kept_edits.h"

#include "app/core/combined/combined_backend.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/unsupported_error.h"

#include <algorithm>

namespace app {
namespace {

using Field = ks::MetadataField;

// The one folding used both for comparing names and for the title key handed to the store, so "
// Ann" and "ann" count as equal.
QString keptFolded(const QString& text) { return text.trimmed().toLower(); }

QStringList rawIdsOf(const QStringList& ids) {
    QStringList raws;
    raws.reserve(ids.size());
    for (const QString& id : ids) raws.append(ids::raw(id));
    return raws;
}

QStringList namesOf(const QList<ks::ArtistRef>& refs) {
    QStringList names;
    for (const ks::ArtistRef& ref : refs) names.append(ref.name);
    return names;
}

// The names a track credits as its artists: its references', or its artist line alone.
QStringList creditedNames(const ks::Track& track) {
    return track.artists.isEmpty() ? QStringList{track.artistName} : namesOf(track.artists);
}

// The names an album credits: its references', or its artist line alone.
QStringList creditedNames(const ks::Album& album) {
    return album.artists.isEmpty() ? QStringList{album.artistName} : namesOf(album.artists);
}

// The names a track shows as its album artists.
QStringList albumArtistNames(const ks::Track& track) {
    if (!track.albumArtists.isEmpty()) return namesOf(track.albumArtists);
    return {track.albumArtist.value_or(track.artistName)};
}

QStringList textsOf(const QStringList& values) {
    QStringList names;
    for (const QString& value : values) {
        const QString name = value.trimmed();
        if (!name.isEmpty()) names.append(name);
    }
    return names;
}

// The names a list value carries: its texts trimmed, blank ones left out.
QStringList listNames(const std::optional<ks::MetadataValue>& value) {
    if (!value) return {};
    if (const auto* list = std::get_if<QStringList>(&*value)) return textsOf(*list);
    return {};
}

// Names as a list shows them in a log line: "[Ann, Bo]".
QString listForm(const QStringList& names) { return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']'); }

bool isArtistField(Field field) {
    return field == Field::artist || field == Field::albumArtist || field == Field::composer ||
           field == Field::conductor || field == Field::lyricist;
}

} // namespace

KeptEdits::KeptEdits(CombinedBackend& combined, TagStore* store) : combined_(combined), store_(store) {}

// Order counts: [Ann, Bo] and [Bo, Ann] differ.
bool KeptEdits::sameNames(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (keptFolded(a[i]) != keptFolded(b[i])) return false;
    return true;
}

QCoro::Task<void> KeptEdits::updateMetadata(ks::MetadataEdit edit) {
    // A single made-up artist among the ids sends the whole edit to the handler, and none of it
    // takes the path below.
    if (edit.kind == ks::ItemKind::artist &&
        std::any_of(edit.ids.cbegin(), edit.ids.cend(), [](const QString& id) { return ids::isMadeUpArtist(id); })) {
        if (!madeUpEdits_)
            throw ks::UnsupportedError(QStringLiteral("Artists made up from a split cannot be edited here."));
        co_await madeUpEdits_(std::move(edit));
        co_return;
    }
    if (edit.ids.isEmpty()) throw ks::Error(QStringLiteral("A metadata change names no item."));
    // The first id decides the source for the whole edit, and the ids lose their tags on the next
    // lines, so an edit must not mix items of several sources.
    const CombinedBackend::Route to = combined_.route(edit.ids.first());
    ks::MusicBackend& source = *to.source;
    const QStringList rawIds = rawIdsOf(edit.ids);

    // Without a store, or for opened items, nothing is divided or kept: the source gets all the
    // fields, and neither the dirty signal nor the album follow-up below is reached.
    if (!store_ || to.tag == openedTag) {
        const ks::MetadataEdit whole{edit.kind, rawIds, ids::raw(edit.libraryId), edit.fields, edit.oldGenres};
        co_await source.updateMetadata(whole);
        co_return;
    }

    const ks::MetadataFieldSet takes = source.editableFields(edit.kind);
    ks::MetadataValues toSource;
    ks::MetadataValues toKeep;
    QList<Field> sent;
    for (const auto& [field, value] : edit.fields) {
        if (takes.contains(field)) {
            toSource[field] = value;
            sent.append(field);
        } else {
            toKeep[field] = value;
        }
    }

    // This must come before the source is updated. It compares the tracks' present artist line
    // with the album's, and after the change the old line would be gone.
    const QList<Follow> follows = co_await albumsToFollow(edit);
    QStringList albumIds;
    TagStore::Identities found;
    // Identities are needed just for kept values. The call also fills albumIds, which therefore
    // stays empty when the source takes every field.
    if (!toKeep.empty()) found = co_await identities(source, edit.kind, rawIds, albumIds);

    if (!toSource.empty()) {
        const ks::MetadataEdit own{edit.kind, rawIds, ids::raw(edit.libraryId), toSource, edit.oldGenres};
        co_await source.updateMetadata(own);
        // Reached once the source has accepted its part. If it throws, the edit ends there, with
        // nothing signalled or written to the store.
        Q_EMIT combined_.itemsMarkedDirty(to.tag, edit.kind, rawIds);
        if (ids::isServerTag(to.tag) && std::any_of(sent.cbegin(), sent.cend(), isArtistField))
            combined_.serverChanged(source);
    }

    // The store is told which fields the source took as well as those to keep, so the call is made
    // even when toKeep is empty.
    co_await store_->updateInSlices(source.sourceId(), edit.kind, rawIds, sent, toKeep, found);

    co_await followArtists(edit, follows);
    // The album ids were collected from the source in its raw form, so they are tagged again
    // before the combined backend is asked about them.
    if (edit.kind == ks::ItemKind::track && toKeep.count(Field::albumArtist) > 0) {
        QStringList tagged;
        for (const QString& albumId : albumIds) tagged.append(ids::tag(to.tag, albumId));
        co_await keepOnAlbums(edit, tagged);
    }
}

// `source` and `albumIds` are references held across a suspension, so the caller must keep both
// alive until the task ends; updateMetadata does so by awaiting it at once.
QCoro::Task<TagStore::Identities> KeptEdits::identities(ks::MusicBackend& source, ks::ItemKind kind,
                                                        QStringList rawIds, QStringList& albumIds) {
    TagStore::Identities found;
    if (kind != ks::ItemKind::track) co_return found;
    try {
        const QList<ks::Track> tracks = co_await source.tracksById(rawIds);
        for (const ks::Track& track : tracks) {
            if (track.albumId && !albumIds.contains(*track.albumId)) albumIds.append(*track.albumId);
            found.insert(track.id, {track.file, keptFolded(track.title)});
        }
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("what the kept tags would find the items by could not be read: ") +
                     ks::messageOf(failure));
        // A failed read does not stop the edit: the values are then kept without file or title
        // key, and albumIds stays empty, so no album is followed either.
        co_return TagStore::Identities{};
    }
    co_return found;
}

QCoro::Task<QList<KeptEdits::Follow>> KeptEdits::albumsToFollow(ks::MetadataEdit edit) {
    QList<Follow> follows;
    if (edit.kind != ks::ItemKind::track) co_return follows;
    const auto artist = edit.fields.find(Field::artist);
    if (artist == edit.fields.end()) co_return follows;
    const QStringList names = listNames(artist->second);
    // An album follows just when its tracks get two or more artists; a change to a single name
    // leaves it as it is.
    if (names.size() < 2) co_return follows;
    try {
        const QList<ks::Track> tracks = co_await combined_.tracksById(edit.ids);
        QStringList albumIds;
        QHash<QString, QString> lineOf;
        for (const ks::Track& track : tracks) {
            // Tracks that already credit the new names are passed over. For the others, the first
            // one met on an album supplies the artist line that stands for that album.
            if (!track.albumId || sameNames(creditedNames(track), names) || lineOf.contains(*track.albumId)) continue;
            albumIds.append(*track.albumId);
            lineOf.insert(*track.albumId, track.artistName);
        }
        for (const QString& albumId : albumIds) {
            const std::optional<ks::Album> album = co_await combined_.album(albumId);
            // The album follows if it showed the same artist line as its track. With tracks by
            // "Ann", an album by "Ann" qualifies, while one by "Various Artists" is left alone.
            if (!album || keptFolded(album->artistName) != keptFolded(lineOf.value(albumId))) continue;
            if (sameNames(creditedNames(*album), names)) continue;
            QList<ks::Track> albumTracks = co_await combined_.tracksForAlbum(albumId);
            follows.append({*album, names, std::move(albumTracks)});
        }
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("the albums to follow a change of artists could not be read: ") +
                     ks::messageOf(failure));
        // The list is dropped whole, even if some albums had been read; the edit itself goes on.
        co_return QList<Follow>{};
    }
    co_return follows;
}

QCoro::Task<void> KeptEdits::editAlbumArtist(ks::Album album, QStringList names) {
    ks::MetadataValues fields;
    fields[Field::albumArtist] = ks::MetadataValue(names);
    const ks::MetadataEdit albumEdit{ks::ItemKind::album, {album.id}, album.library.id, fields, {}};
    // The tracks have been changed by now, so a failure on the album is logged and not passed on,
    // and the user's edit still counts as done.
    try {
        co_await updateMetadata(albumEdit);
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("the album ") + album.id + QStringLiteral(" could not follow its tracks to ") +
                     listForm(names) + QStringLiteral(": ") + ks::messageOf(failure));
    }
}

QCoro::Task<void> KeptEdits::followArtists(ks::MetadataEdit edit, QList<Follow> follows) {
    for (const Follow& follow : follows) {
        // follow.tracks was read before the edit, so edited tracks are recognised by id and the
        // rest by their credits. If two of three tracks are changed to [Ann, Bo] and the third
        // credits Ann alone, the album stays as it was.
        const bool whole = std::all_of(follow.tracks.cbegin(), follow.tracks.cend(), [&](const ks::Track& track) {
            return edit.ids.contains(track.id) || sameNames(creditedNames(track), follow.names);
        });
        if (whole) co_await editAlbumArtist(follow.album, follow.names);
    }
}

QCoro::Task<void> KeptEdits::keepOnAlbums(ks::MetadataEdit edit, QStringList albumIds) {
    const auto value = edit.fields.find(Field::albumArtist);
    // Clearing the album artist of tracks is not carried over to their albums.
    if (value == edit.fields.end() || !value->second) co_return;
    QStringList names;
    if (const auto* list = std::get_if<QStringList>(&*value->second)) {
        names = textsOf(*list);
    } else if (const auto* text = std::get_if<QString>(&*value->second)) {
        names = textsOf({*text});
    }
    if (names.isEmpty()) co_return;
    for (const QString& albumId : albumIds) {
        std::optional<ks::Album> album;
        try {
            const QList<ks::Track> tracks = co_await combined_.tracksForAlbum(albumId);
            // The tracks are read here after the store was written, unlike in followArtists, so
            // edited tracks are judged by what they now show. The test for an empty list is needed
            // because all_of is true of no tracks.
            const bool all = !tracks.isEmpty() && std::all_of(tracks.cbegin(), tracks.cend(), [&](const ks::Track& track) {
                return sameNames(albumArtistNames(track), names);
            });
            if (all) album = co_await combined_.album(albumId);
        } catch (const std::exception& failure) {
            ks::debugLog(QStringLiteral("the album ") + albumId + QStringLiteral(" could not follow its tracks to ") +
                         listForm(names) + QStringLiteral(": ") + ks::messageOf(failure));
            // A failure skips this album and the remaining ones are still tried.
            continue;
        }
        // `album` is empty when some track shows other names or the album was not found. One that
        // credits the names already needs no edit.
        if (!album || sameNames(creditedNames(*album), names)) continue;
        co_await editAlbumArtist(*album, names);
    }
}

} // namespace app
