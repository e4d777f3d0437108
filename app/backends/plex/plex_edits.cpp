// What a Plex server is told about its items: metadata edits (with the genres and styles of
// albums), album merges and matches, and uploaded posters and backgrounds.
#include "app/backends/plex/plex_answer.h"
#include "app/backends/plex/plex_backend.h"

#include "ks_core/unsupported_error.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace app {
namespace {

using plex::Json;
using Query = PlexBackend::Query;

// The number sent as the `type` of an edit. The return after the switch answers for a value
// outside the three kinds, which is treated as a track.
QString typeOf(ks::ItemKind kind) {
    switch (kind) {
    case ks::ItemKind::artist: return QStringLiteral("8");
    case ks::ItemKind::album: return QStringLiteral("9");
    case ks::ItemKind::track: return QStringLiteral("10");
    }
    return QStringLiteral("10");
}

// The text a field's value is sent as; a list names its entries joined by "; ".
QString valueText(const std::optional<ks::MetadataValue>& value) {
    // No value gives empty text, so updateMetadata still sends the field, as an empty `.value`,
    // instead of leaving it out.
    if (!value) return QString();
    return std::visit(
        [](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            // The type is chosen at compile time and the last branch takes whatever remains, so an
            // alternative added to MetadataValue must have join() or get a branch of its own. 1999
            // gives "1999", true gives "1", and the list A, B gives "A; B".
            if constexpr (std::is_same_v<V, QString>) return v;
            else if constexpr (std::is_same_v<V, qint64>) return QString::number(v);
            else if constexpr (std::is_same_v<V, double>) return QString::number(v);
            else if constexpr (std::is_same_v<V, bool>) return v ? QStringLiteral("1") : QStringLiteral("0");
            else return v.join(QStringLiteral("; "));
        },
        *value);
}

// A single text counts as a list of one and isn't split at "; ". No value, an empty text and a
// number or bool all give an empty list.
QStringList listOf(const std::optional<ks::MetadataValue>& value) {
    if (!value) return {};
    if (const auto* list = std::get_if<QStringList>(&*value)) return *list;
    if (const auto* text = std::get_if<QString>(&*value)) return text->isEmpty() ? QStringList() : QStringList{*text};
    return {};
}

// The query key of a field that is sent as a value of its own.
std::optional<QString> fieldKeyOf(ks::MetadataField field) {
    // Genres and album end in the default: updateMetadata builds the genre query itself and takes
    // a track's album out before it asks for keys.
    switch (field) {
    case ks::MetadataField::title: return QStringLiteral("title");
    case ks::MetadataField::sortTitle: return QStringLiteral("titleSort");
    case ks::MetadataField::artist: return QStringLiteral("originalTitle");
    case ks::MetadataField::year: return QStringLiteral("year");
    case ks::MetadataField::trackNumber: return QStringLiteral("index");
    case ks::MetadataField::discNumber: return QStringLiteral("parentIndex");
    case ks::MetadataField::summary: return QStringLiteral("summary");
    default: return std::nullopt;
    }
}

// Keeps order and length. It serves the comparisons of genres with styles that ignore case, while
// the texts sent keep their own spelling.
QStringList lowered(const QStringList& texts) {
    QStringList lower;
    lower.reserve(texts.size());
    for (const QString& text : texts) lower.append(text.toLower());
    return lower;
}

QString joinedIds(const QStringList& ids) { return ids.join(QLatin1Char(',')); }

// A value that isn't a JSON string counts as missing. An empty string is returned as it is, so
// callers that need real text test for that themselves.
std::optional<QString> textIn(const Json& object, const char* key) {
    const Json* value = plex::member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return plex::textForm(*value);
}

// toLongLong() gives 0 for text it can't read, so `ok` is what separates a real 0 from an
// unreadable value, which becomes nullopt.
std::optional<qint64> integerFromText(const Json& object, const char* key) {
    const Json* value = plex::member(object, key);
    if (!value) return std::nullopt;
    bool ok = false;
    const qint64 number = plex::textForm(*value).toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

// Album and year are offered for tracks although they are changed on the album: updateMetadata
// passes them to editTrackAlbums. A field added here also needs a key in fieldKeyOf or handling of
// its own, or updateMetadata skips it.
ks::MetadataFieldSet PlexBackend::editableFields(ks::ItemKind kind) const {
    using F = ks::MetadataField;
    switch (kind) {
    case ks::ItemKind::artist: return {F::title, F::sortTitle, F::summary};
    case ks::ItemKind::album: return {F::title, F::sortTitle, F::year, F::genres, F::summary};
    case ks::ItemKind::track:
        return {F::title, F::sortTitle, F::artist, F::album, F::year, F::genres, F::trackNumber, F::discNumber};
    }
    return {};
}

QStringList PlexBackend::sorted(QStringList texts) { return plex::sortedIgnoringCase(std::move(texts)); }

// Genres Rock and Jazz with Pop removed give genre[0].tag.tag=Rock, genre[1].tag.tag=Jazz,
// genre[].tag.tag-=Pop and genre.locked=1. The lock is sent even when both lists are empty.
PlexBackend::Query PlexBackend::genreQuery(const QStringList& genres, const QStringList& removed,
                                           const QStringList& keepStyles, const QStringList& removeStyles) {
    Query query;
    for (qsizetype i = 0; i < genres.size(); ++i) query.append({QStringLiteral("genre[%1].tag.tag").arg(i), genres[i]});
    if (!removed.isEmpty()) query.append({QStringLiteral("genre[].tag.tag-"), removed.join(QLatin1Char(','))});
    query.append({QStringLiteral("genre.locked"), QStringLiteral("1")});
    // Styles are mentioned only when one has to go. Otherwise keepStyles is ignored, and neither
    // the styles nor their lock are part of the edit.
    if (!removeStyles.isEmpty()) {
        for (qsizetype i = 0; i < keepStyles.size(); ++i)
            query.append({QStringLiteral("style[%1].tag.tag").arg(i), keepStyles[i]});
        query.append({QStringLiteral("style[].tag.tag-"), removeStyles.join(QLatin1Char(','))});
        query.append({QStringLiteral("style.locked"), QStringLiteral("1")});
    }
    return query;
}

// One item is edited at its own path, any other number through the library's common path. That
// path doesn't name the items, so the query must carry their `id` and `type`, as the callers here
// see to.
QCoro::Task<void> PlexBackend::putEdit(QStringList ids, QString library, Query query) {
    const QString path = ids.size() == 1 ? plex::metadataPath(ids.first())
                                         : plex::sectionPath(library) + QStringLiteral("/all");
    co_await send("PUT", path, query);
}

// Sorts albums into groups that can share one genre query, because what must be sent depends on
// the styles each album already has. With Rock and Shoegaze wanted, an album with the styles
// Shoegaze and Grunge gets the genre Rock, keeps Shoegaze and loses Grunge. An album without
// styles gets both genres, so the two end in separate groups.
QCoro::Task<QList<std::pair<QStringList, PlexBackend::Query>>> PlexBackend::genresOfAlbums(QStringList ids,
                                                                                           QStringList wanted) {
    struct Group {
        QStringList genres, keepStyles, removeStyles;
        QStringList ids;
        QStringList removed; // without repeats, in the order found
    };
    const QStringList wantedLower = lowered(wanted);
    QList<Group> groups;
    // The groups outlive a batch, so albums read in different requests can still join the same
    // one.
    for (qsizetype from = 0; from < ids.size(); from += detailBatch) {
        const Json answer = co_await getJson(QStringLiteral("/library/metadata/") + plex::idsInPath(ids.mid(from, detailBatch)));
        for (const Json& item : plex::metadataOf(answer)) {
            const QStringList styles = plex::tagsOf(plex::member(item, "Style"));
            const QStringList stylesLower = lowered(styles);
            QStringList genres, keep, remove;
            // A wanted name that the album already has as a style stays a style and isn't added as
            // a genre too.
            for (const QString& genre : wanted)
                if (!stylesLower.contains(genre.toLower())) genres.append(genre);
            for (const QString& style : styles) (wantedLower.contains(style.toLower()) ? keep : remove).append(style);
            // Sorted so that albums with the same styles in another order compare equal below. The
            // genres need no sorting, since they follow the order of `wanted`.
            keep = sorted(keep);
            remove = sorted(remove);
            auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
                return g.genres == genres && g.keepStyles == keep && g.removeStyles == remove;
            });
            if (group == groups.end()) {
                groups.append(Group{genres, keep, remove, {}, {}});
                // append() can move the list's storage, so the iterator is taken anew.
                group = groups.end() - 1;
            }
            if (const std::optional<QString> id = plex::ratingKeyOf(item)) group->ids.append(*id);
            // Genres to remove don't split groups: they are collected over all albums of the
            // group, so an album may be told to drop one it doesn't have. "rock" is kept when
            // "Rock" is wanted, while two spellings of an unwanted genre are both listed, each to
            // be removed.
            for (const QString& genre : plex::tagsOf(plex::member(item, "Genre")))
                if (!wantedLower.contains(genre.toLower()) && !group->removed.contains(genre)) group->removed.append(genre);
        }
    }
    QList<std::pair<QStringList, Query>> result;
    for (const Group& group : groups)
        result.append({group.ids, genreQuery(group.genres, sorted(group.removed), group.keepStyles, group.removeStyles)});
    co_return result;
}

// Sends an edit in up to three steps: a track's album and year by way of its albums, then the
// plain fields in one query, then album genres group by group. The edit is taken by value, so the
// fields erased on the way stay in the caller's copy.
QCoro::Task<void> PlexBackend::updateMetadata(ks::MetadataEdit edit) {
    using F = ks::MetadataField;
    // These go first and are then erased, so that the loop below sees just the fields the track
    // holds itself. If nothing else was asked for, no further request is made.
    if (edit.kind == ks::ItemKind::track && (edit.fields.count(F::album) || edit.fields.count(F::year))) {
        co_await editTrackAlbums(edit);
        edit.fields.erase(F::album);
        edit.fields.erase(F::year);
        if (edit.fields.empty()) co_return;
    }

    Query query{{QStringLiteral("type"), typeOf(edit.kind)},
                {QStringLiteral("id"), joinedIds(edit.ids)},
                {QStringLiteral("includeExternalMedia"), QStringLiteral("1")}};
    // Album genres are set aside because their query depends on styles that must first be read
    // from the server.
    std::optional<QStringList> albumGenres;
    for (const auto& [field, value] : edit.fields) {
        if (field == F::genres) {
            const QStringList wanted = listOf(value);
            if (edit.kind == ks::ItemKind::album) {
                albumGenres = wanted;
                continue;
            }
            // Outside albums, the genres to remove come from the edit's own oldGenres, compared
            // with case. Old Rock, Pop and wanted Pop, Jazz remove Rock.
            QStringList removed;
            for (const QString& genre : edit.oldGenres)
                if (!wanted.contains(genre)) removed.append(genre);
            query.append(genreQuery(wanted, removed));
            continue;
        }
        const std::optional<QString> key = fieldKeyOf(field);
        if (!key) continue;
        // Each value is sent together with its lock, also when the value is empty.
        query.append({*key + QStringLiteral(".value"), valueText(value)});
        query.append({*key + QStringLiteral(".locked"), QStringLiteral("1")});
    }

    // Both are kept outside the try so that the caches can be brought up to date after a failure
    // too: some groups may have been changed before a later one failed.
    bool grouped = false;
    std::exception_ptr failure;
    try {
        QList<std::pair<QStringList, Query>> groups;
        if (albumGenres) groups = co_await genresOfAlbums(edit.ids, *albumGenres);
        // Set before the first PUT, so that a failure in any of them still drops the cached
        // traits.
        grouped = !groups.isEmpty();
        if (groups.size() == 1) query.append(groups.first().second);
        // With one group its genres travel in the common query, a single request. With more, the
        // common query goes out only if a field besides the genres was edited: title and genres
        // over three groups make four requests, genres alone make three. With no group the query
        // is sent as it stands.
        if (groups.size() < 2 || edit.fields.size() > 1) co_await putEdit(edit.ids, edit.libraryId, query);
        if (groups.size() >= 2) {
            for (const auto& [ids, groupQuery] : groups) {
                Query sent{{QStringLiteral("type"), QStringLiteral("9")}, {QStringLiteral("id"), joinedIds(ids)}};
                sent.append(groupQuery);
                co_await putEdit(ids, edit.libraryId, sent);
            }
        }
    } catch (const SourceGone&) {
        // Must stay ahead of the general handler: once the backend is gone, the cache lines below
        // may not touch its members.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Dropped before the failure is passed on, so that a partly applied edit doesn't leave old
    // genres in the caches.
    if (grouped) traitsCache_.erase(edit.libraryId);
    if (edit.kind == ks::ItemKind::track && edit.fields.count(F::genres)) trackGenreKeys_.erase(edit.libraryId);
    if (failure) std::rethrow_exception(failure);
}

// Changes the albums behind the given tracks. The title comes before the year, because giving a
// title can merge the albums into one and the year is then set on that one alone.
QCoro::Task<void> PlexBackend::editTrackAlbums(ks::MetadataEdit edit) {
    using F = ks::MetadataField;
    const Json answer = co_await getJson(QStringLiteral("/library/metadata/") + plex::idsInPath(edit.ids));
    QStringList albums;
    QHash<QString, QString> titles;
    for (const Json& item : plex::metadataOf(answer)) {
        const std::optional<QString> album = textIn(item, "parentRatingKey");
        // Tracks of the same album count once, in the order the server lists them. The first album
        // found is the one that survives a merge.
        if (!album || albums.contains(*album)) continue;
        albums.append(*album);
        titles.insert(*album, textIn(item, "parentTitle").value_or(QString()));
    }
    if (albums.isEmpty()) co_return;

    const auto album = edit.fields.find(F::album);
    // An album field without a value leaves the titles alone and goes straight on to the year.
    if (album != edit.fields.end() && album->second) {
        // The server keeps a track's album by the album it was filed in: the new title can only be
        // given by merging the tracks' albums into one and renaming that. Every track of those
        // albums then changes, so that is done only when all of them were chosen.
        const QSet<QString> chosen(edit.ids.cbegin(), edit.ids.cend());
        // All albums are checked before anything is changed, so the error below leaves the server
        // as it was.
        for (const QString& albumId : albums) {
            const Json children = co_await getJson(plex::metadataPath(albumId) + QStringLiteral("/children"));
            qint64 others = 0;
            for (const Json& item : plex::metadataOf(children)) {
                const std::optional<QString> id = plex::ratingKeyOf(item);
                if (plex::isTrack(item) && id && !chosen.contains(*id)) ++others;
            }
            // With 12 tracks on the album and 10 chosen, `others` is 2 and the text says "2 other
            // tracks". The last three texts go in through a single arg() call, so a title that
            // itself contains "%4" isn't filled in again.
            if (others > 0)
                throw ks::UnsupportedError(
                    QStringLiteral("Plex changes the album of tracks only for all the tracks of an album at once, and "
                                   "%1 other %2 of \u201c%3\u201d %4 not chosen: choose them too, or rename the "
                                   "album itself.")
                        .arg(others)
                        .arg(others == 1 ? QStringLiteral("track") : QStringLiteral("tracks"), titles.value(albumId),
                             others == 1 ? QStringLiteral("is") : QStringLiteral("are")));
        }
        if (albums.size() >= 2) {
            co_await merge(albums.first(), albums.mid(1));
            // The merged albums must not be addressed again, so the rename and the year below work
            // on the kept one.
            albums = QStringList{albums.first()};
        }
        const Query rename{{QStringLiteral("type"), QStringLiteral("9")},
                           {QStringLiteral("id"), albums.first()},
                           {QStringLiteral("title.value"), valueText(album->second)},
                           {QStringLiteral("title.locked"), QStringLiteral("1")}};
        co_await send("PUT", plex::metadataPath(albums.first()), rename);
    }

    const auto year = edit.fields.find(F::year);
    if (year != edit.fields.end()) {
        // Each year goes back through updateMetadata as an album edit. That kind doesn't lead here
        // again, so the two methods can't call each other without end.
        for (const QString& albumId : albums) {
            ks::MetadataEdit yearEdit;
            yearEdit.kind = ks::ItemKind::album;
            yearEdit.ids = QStringList{albumId};
            yearEdit.libraryId = edit.libraryId;
            yearEdit.fields[F::year] = year->second;
            co_await updateMetadata(yearEdit);
        }
    }
}

// Folds the others into `kept`, whose id stays in use. It isn't told which library they are in, so
// the traits of every library are dropped.
QCoro::Task<void> PlexBackend::merge(QString kept, QStringList others) {
    const Query ids{{QStringLiteral("ids"), joinedIds(others)}};
    co_await send("PUT", plex::metadataPath(kept) + QStringLiteral("/merge"), ids);
    traitsCache_.clear();
}

QCoro::Task<ks::AlbumMerge> PlexBackend::mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) {
    ks::AlbumMerge result;
    result.mergedId = keptAlbumId;
    // Nothing to merge: the kept id is returned without a request.
    if (otherAlbumIds.isEmpty()) co_return result;
    // Tracks that only showed their album's artist would show the kept album's once merged: they
    // are given that artist of their own first.
    for (const QString& other : otherAlbumIds) {
        const Json children = co_await getJson(plex::metadataPath(other) + QStringLiteral("/children"));
        QStringList artists;
        QList<QStringList> idsOf;
        QList<QString> libraryOf;
        for (const Json& item : plex::metadataOf(children)) {
            if (!plex::isTrack(item)) continue;
            // A track with an artist of its own keeps it. One made of spaces counts as none.
            if (!textIn(item, "originalTitle").value_or(QString()).trimmed().isEmpty()) continue;
            const std::optional<QString> albumArtist = textIn(item, "grandparentTitle");
            const std::optional<QString> id = plex::ratingKeyOf(item);
            if (!albumArtist || albumArtist->isEmpty() || !id) continue;
            // The three lists run in parallel, with one entry for each artist. Tracks 1 and 3
            // under the same album artist become one edit with both ids, sent to the library of
            // the first.
            qsizetype group = artists.indexOf(*albumArtist);
            if (group < 0) {
                group = artists.size();
                artists.append(*albumArtist);
                idsOf.append(QStringList());
                libraryOf.append(plex::libraryFor(item, sections_).id);
            }
            idsOf[group].append(*id);
        }
        for (qsizetype i = 0; i < artists.size(); ++i) {
            ks::MetadataEdit edit;
            edit.kind = ks::ItemKind::track;
            edit.ids = idsOf[i];
            edit.libraryId = libraryOf[i];
            // A list of one is sent as the bare name, since valueText has nothing to join.
            edit.fields[ks::MetadataField::artist] = ks::MetadataValue(QStringList{artists[i]});
            co_await updateMetadata(edit);
        }
    }
    // Comes last, so an artist edit that fails ends the call with the albums still separate.
    co_await merge(keptAlbumId, otherAlbumIds);
    co_return result;
}

// Title and artist are sent only when given. A candidate without a guid is left out, because
// fixAlbumMatch names its choice by it.
QCoro::Task<QList<ks::AlbumMatch>> PlexBackend::albumMatches(QString albumId, std::optional<QString> title,
                                                             std::optional<QString> artist) {
    Query query{{QStringLiteral("manual"), QStringLiteral("1")}};
    if (title) query.append({QStringLiteral("title"), *title});
    if (artist) query.append({QStringLiteral("parentTitle"), *artist});
    const Json answer = co_await getJson(plex::metadataPath(albumId) + QStringLiteral("/matches"), query);
    QList<ks::AlbumMatch> matches;
    for (const Json* entry : plex::listIn(answer, "SearchResult")) {
        const std::optional<QString> guid = textIn(*entry, "guid");
        if (!guid) continue;
        ks::AlbumMatch match;
        match.guid = *guid;
        match.name = textIn(*entry, "name").value_or(textIn(*entry, "title").value_or(QString()));
        // The artist can stand under several names; the first that isn't empty wins, in this
        // order. An empty parentTitle is passed over for a filled artistName.
        for (const char* key : {"parentTitle", "parentName", "artist", "artistName", "grandparentTitle", "subtitle"}) {
            const std::optional<QString> text = textIn(*entry, key);
            if (text && !text->isEmpty()) {
                match.artist = *text;
                break;
            }
        }
        match.year = integerFromText(*entry, "year");
        match.score = integerFromText(*entry, "score");
        // Nested results add further guids by id, which fixAlbumMatch sends back as guid[id]. An
        // entry missing either half is skipped.
        const Json* further = plex::member(*entry, "SearchResult");
        if (further && further->is_array()) {
            for (const Json& other : *further) {
                const Json* id = plex::member(other, "id");
                const std::optional<QString> otherGuid = textIn(other, "guid");
                if (id && otherGuid) match.guids[plex::textForm(*id)] = *otherGuid;
            }
        }
        matches.append(std::move(match));
    }
    co_return matches;
}

// Returns false only when a new artist was expected and the album still showed the old one after
// the last read. The album is read before the PUT, since the later reads are compared with that
// state.
QCoro::Task<bool> PlexBackend::fixAlbumMatch(QString albumId, ks::AlbumMatch match) {
    const std::optional<ks::Album> before = co_await album(albumId);
    Query query{{QStringLiteral("guid"), match.guid}, {QStringLiteral("name"), match.name}};
    if (match.year) query.append({QStringLiteral("year"), QString::number(*match.year)});
    for (const auto& [id, guid] : match.guids) query.append({QStringLiteral("guid[%1]").arg(id), guid});
    co_await send("PUT", plex::metadataPath(albumId) + QStringLiteral("/match"), query);
    traitsCache_.clear();

    // Without a changed artist there is nothing to wait for. Case is ignored here, so a match that
    // turns "ABBA" into "Abba" returns at once.
    if (before && !match.artist.isEmpty() && match.artist.toLower() != before->artistName.toLower()) {
        // The server files the album under its new artist a little later; until then it shows the old one.
        bool changed = false;
        // 25 reads with 800 ms before each make at least 20 seconds of waiting before it gives up.
        for (int read = 0; read < 25 && !changed; ++read) {
            co_await plex::guarded(life_, clock_.sleep(800));
            std::optional<ks::Album> now;
            bool gone = false;
            try {
                now = co_await album(albumId);
            } catch (const PlexNotFound&) {
                // An album no longer found under its old id counts as moved. Other errors leave
                // the method.
                gone = true;
            }
            // The id is compared as well as the name, so a move between two artists of the same
            // name is noticed.
            changed = gone || !now || now->artistId != before->artistId || now->artistName != before->artistName;
        }
        if (!changed) {
            traitsCache_.clear();
            co_return false;
        }
    }
    // Cleared a second time because the cache can be filled again during the waits, while the
    // server still shows the old artist.
    traitsCache_.clear();
    co_return true;
}

// Sends the bytes as the body of a POST and judges the status itself: anything outside 200 to 299
// throws. `failure` must contain %1, which takes the status, as in "Artwork upload failed (413)".
QCoro::Task<void> PlexBackend::upload(QString path, QByteArray bytes, QString failure) {
    const plex::Answer answer = co_await exchange("POST", uri(path), headers(), std::move(bytes));
    if (answer.status < 200 || answer.status > 299) throw ks::Error(failure.arg(answer.status));
}

QCoro::Task<void> PlexBackend::updateArtwork(ks::ArtworkEdit edit) {
    // An edit without bytes asks for removal, and is turned down before any request.
    if (!edit.bytes) throw ks::UnsupportedError(QStringLiteral("Plex cannot remove a poster, only replace it"));
    for (const QString& id : edit.ids)
        co_await upload(plex::metadataPath(id) + QStringLiteral("/posters"), *edit.bytes,
                        QStringLiteral("Artwork upload failed (%1)"));
    // One lock covers all the items, sent after every upload has succeeded. Any kind but artist is
    // locked as an album.
    const Query lock{{QStringLiteral("type"), edit.kind == ks::ItemKind::artist ? QStringLiteral("8") : QStringLiteral("9")},
                     {QStringLiteral("id"), joinedIds(edit.ids)},
                     {QStringLiteral("thumb.locked"), QStringLiteral("1")}};
    co_await putEdit(edit.ids, edit.libraryId, lock);
}

QCoro::Task<void> PlexBackend::updateBackground(ks::ArtworkEdit edit) {
    if (!edit.bytes) throw ks::UnsupportedError(QStringLiteral("Plex cannot remove a background, only replace it"));
    for (const QString& id : edit.ids) {
        co_await upload(plex::metadataPath(id) + QStringLiteral("/arts"), *edit.bytes,
                        QStringLiteral("Background upload failed (%1)"));
        // Unlike posters, each background is locked right after its own upload. If a later item
        // fails, the earlier ones are already complete.
        const Query lock{{QStringLiteral("type"), QStringLiteral("8")},
                         {QStringLiteral("id"), id},
                         {QStringLiteral("art.locked"), QStringLiteral("1")}};
        co_await send("PUT", plex::metadataPath(id), lock);
    }
}

} // namespace app
