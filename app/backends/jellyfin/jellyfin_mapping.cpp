/*
 * Turns JSON items from a Jellyfin or Emby server into tracks, albums, artists, playlists and
 * lyrics. Lookups go through member, which gives a shared null for anything absent, so the readers
 * above it can be chained without checks. Texts, text lists and the image tag object throw on a
 * wrong type, whereas numbers, dates and ratings of a wrong type just come out empty. Helpers pass
 * around pointers and references into the parsed answer, so that answer must outlive them. No
 * state is kept between calls apart from constant statics.
 */
#include "app/backends/jellyfin/jellyfin_mapping.h"

#include "ks_core/models/artist_ref.h"
#include "ks_core/models/json_format_error.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace app::jellyfin {

namespace {

// The value must already be known to be a string: get_ref throws the JSON library's own type error
// otherwise, not a JsonFormatError.
QString qtext(const Json& value) { return QString::fromStdString(value.get_ref<const std::string&>()); }

[[noreturn]] void wrongType(const char* key) {
    throw ks::JsonFormatError(QStringLiteral("The server sent an item whose \"%1\" has the wrong type.").arg(QLatin1String(key)));
}

// The texts of a list member; a value that is not an array fails.
QStringList textsAt(const Json& object, const char* key) {
    const Json& value = member(object, key);
    QStringList texts;
    if (value.is_null()) return texts;
    if (!value.is_array()) wrongType(key);
    // Entries that are not strings are skipped without failing, so ["Rock", 5, null] gives just
    // "Rock". Only the container's type is strict.
    for (const Json& entry : value)
        if (entry.is_string()) texts.append(qtext(entry));
    return texts;
}

// An object member; a present value of another type fails.
const Json& objectAt(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (!value.is_null() && !value.is_object()) wrongType(key);
    return value;
}

// A name of blanks counts as no name, so callers can drop the entry with a single test.
std::optional<QString> trimmedNameOf(const Json& entry) {
    const std::optional<QString> name = textAt(entry, "Name");
    if (!name) return std::nullopt;
    QString trimmed = name->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<ks::Duration> durationOfTicks(const Json& item) {
    const std::optional<double> ticks = num(member(item, "RunTimeTicks"));
    if (!ticks) return std::nullopt;
    // Ten ticks of 100 ns make one unit of ks::Duration, the inverse of ticksOf in the playback
    // code. A remainder is cut: 1,234,567 ticks become 123,456.
    return ks::Duration(static_cast<qint64>(std::trunc(*ticks / 10.0)));
}

} // namespace

QString trackFields(bool emby) { return QString::fromLatin1(emby ? trackFieldsEmby : trackFieldsJellyfin); }

// The pointers refer into the given value and hold no copies. They dangle once that JSON is
// destroyed or changed, so never pass a temporary.
std::vector<const Json*> objects(const Json& value) {
    std::vector<const Json*> found;
    if (!value.is_array()) return found;
    for (const Json& entry : value)
        if (entry.is_object()) found.push_back(&entry);
    return found;
}

std::vector<const Json*> objectsAt(const Json& object, const char* key) { return objects(member(object, key)); }

std::optional<double> num(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    bool ok = false;
    const double parsed = qtext(value).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed)) return std::nullopt;
    return parsed;
}

std::optional<qint64> integer(const Json& value) {
    // Whole JSON numbers skip the detour over double, which would round values beyond 2^53. Others
    // are cut: "12.9" gives 12 and -3.7 gives -3.
    if (value.is_number_integer()) return value.get<qint64>();
    const std::optional<double> n = num(value);
    if (!n) return std::nullopt;
    return static_cast<qint64>(std::trunc(*n));
}

const Json& member(const Json& object, const char* key) {
    // One null for all misses, static so that the returned reference stays valid. Since a null is
    // no object either, member(member(x, "A"), "B") works even when "A" is absent.
    static const Json none;
    if (!object.is_object()) return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// An empty text is returned as present, not as nothing, so a value_or at the caller does not
// replace it.
std::optional<QString> textAt(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) wrongType(key);
    return qtext(value);
}

QString idOf(const Json& item) {
    const Json& value = member(item, "Id");
    // Absent, null and non-text ids all end here, so a record is not built without an id. An empty
    // text does pass.
    if (!value.is_string()) throw ks::JsonFormatError(QStringLiteral("The server sent an item without an id."));
    return qtext(value);
}

std::optional<ks::TimePoint> dateOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    // The servers write up to seven fraction digits; the parser takes three.
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString raw = qtext(value).trimmed();
    // Only the digits after the third are dropped and the zone suffix stays: "10:00:00.1234567Z"
    // becomes "10:00:00.123Z".
    raw.replace(longFraction, QStringLiteral("\\1"));
    QDateTime time = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (!time.isValid()) time = QDateTime::fromString(raw, Qt::ISODate);
    if (!time.isValid()) return std::nullopt;
    // A text without a zone is parsed as local time. This relabels the same clock reading as UTC
    // without shifting it, so the result does not depend on the time zone of this machine.
    if (time.timeSpec() == Qt::LocalTime) time.setTimeSpec(Qt::UTC);
    return ks::TimePoint(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

std::optional<double> ratingOf(const Json& item) {
    const Json& data = member(item, "UserData");
    if (!data.is_object()) return std::nullopt;
    // A rating above zero wins and is capped at 10. Zero counts as unrated and falls through to
    // the favourite flag, so a favourite with rating 0 gets 10.
    if (const std::optional<double> rating = num(member(data, "Rating")); rating && *rating > 0)
        return std::clamp(*rating, 0.0, 10.0);
    if (member(data, "IsFavorite") == Json(true)) return 10.0;
    return std::nullopt;
}

// Builds an image reference of the form "id:tag". The item's own image and the album's are worked
// out separately, and albumFirst only decides which is preferred; the other still serves as
// fallback. Tracks ask for the album first, while albums, artists and playlists use the default.
std::optional<QString> thumbOf(const Json& item, bool albumFirst) {
    std::optional<QString> own;
    const Json& tags = objectAt(item, "ImageTags");
    if (const Json& primary = member(tags, "Primary"); primary.is_string()) {
        const Json& id = member(item, "Id");
        if (id.is_string()) own = qtext(id) + u':' + qtext(primary);
    }
    std::optional<QString> album;
    const Json& albumId = member(item, "AlbumId");
    const Json& albumTag = member(item, "AlbumPrimaryImageTag");
    // Both halves are needed, since the reference pairs the tag with the id of the item it belongs
    // to, here the album and not the track.
    if (albumId.is_string() && albumTag.is_string()) album = qtext(albumId) + u':' + qtext(albumTag);
    if (albumFirst) return album ? album : own;
    return own ? own : album;
}

std::optional<QString> backgroundOf(const Json& item) {
    const Json& tags = member(item, "BackdropImageTags");
    // Only the first backdrop is used. The empty test comes before front(), which is undefined on
    // an empty array.
    if (!tags.is_array() || tags.empty() || !tags.front().is_string() || tags.front().get_ref<const std::string&>().empty())
        return std::nullopt;
    // idOf is reached only once a tag exists, so an item without a backdrop gives nothing here
    // instead of failing over its id.
    return idOf(item) + u':' + qtext(tags.front());
}

// Gives a sort name only when it adds something; callers fall back to the title or name on
// nothing. A forced name is taken even when it equals the visible one.
std::optional<QString> sortOf(const Json& item) {
    if (const Json& forced = member(item, "ForcedSortName"); forced.is_string() && !forced.get_ref<const std::string&>().empty())
        return qtext(forced);
    const Json& sort = member(item, "SortName");
    if (!sort.is_string() || sort.get_ref<const std::string&>().empty()) return std::nullopt;
    const Json& name = member(item, "Name");
    // A sort name that differs from the name in case alone is ignored, so "the wall" for "The
    // Wall" gives nothing and the caller keeps the original spelling. "wall" differs and is
    // returned. Without a usable name there is nothing to compare, and the sort name stands.
    if (!name.is_string() || qtext(name).compare(qtext(sort), Qt::CaseInsensitive) != 0) return qtext(sort);
    return std::nullopt;
}

// Returns references only when there is more than one artist to tell apart. Several named entries
// keep their ids; a single entry is split by name, and if it does not split the list comes back
// empty. Callers store the plain artist line and the first artist's id separately.
QList<ks::ArtistRef> artistRefs(const std::vector<const Json*>& albumArtists) {
    QList<ks::ArtistRef> refs;
    for (const Json* entry : albumArtists) {
        const std::optional<QString> name = trimmedNameOf(*entry);
        if (name) refs.append({*name, textAt(*entry, "Id")});
    }
    // Counted after nameless entries were dropped, so one named and one blank entry are treated as
    // a single artist.
    if (refs.size() != 1) return refs;
    const QStringList parts = ks::ArtistRef::split(refs.first().name);
    QList<ks::ArtistRef> split;
    if (parts.size() < 2) return split;
    // The id belonged to the combined name, so it is not handed to the parts.
    for (const QString& part : parts) split.append({part, std::nullopt});
    return split;
}

QList<ks::Credit> peopleCredits(const Json& item) {
    // Roles outside this set are dropped, among them any plain performer role that creditRoleNamed
    // may know.
    static const QSet<ks::CreditRole> kept{ks::CreditRole::composer, ks::CreditRole::conductor, ks::CreditRole::lyricist,
                                           ks::CreditRole::arranger, ks::CreditRole::producer, ks::CreditRole::engineer,
                                           ks::CreditRole::mixer,    ks::CreditRole::remixer};
    QList<ks::Credit> credits;
    QSet<QPair<int, QString>> seen;
    for (const Json* entry : objectsAt(item, "People")) {
        const std::optional<ks::CreditRole> role = ks::creditRoleNamed(textAt(*entry, "Type"));
        if (!role || !kept.contains(*role)) continue;
        const QString name = textAt(*entry, "Name").value_or(QString()).trimmed();
        if (name.isEmpty()) continue;
        const std::optional<QString> id = textAt(*entry, "Id");
        // Duplicates are judged by role and id, or by role and name where there is no id. One
        // person listed as both composer and conductor therefore keeps two credits, while the same
        // composer listed twice keeps one.
        const QPair<int, QString> key{static_cast<int>(*role), id.value_or(name)};
        if (seen.contains(key)) continue;
        seen.insert(key);
        credits.append({*role, name, id, std::nullopt});
    }
    return credits;
}

QList<ks::Credit> composerCredits(const Json& item) {
    QList<ks::Credit> credits;
    for (const Json* entry : objectsAt(item, "Composers")) {
        const std::optional<QString> name = trimmedNameOf(*entry);
        if (!name) continue;
        const Json& id = member(*entry, "Id");
        std::optional<QString> idText;
        if (id.is_string()) idText = qtext(id);
        else if (!id.is_null()) idText = QString::fromStdString(id.dump());
        credits.append({ks::CreditRole::composer, *name, idText, std::nullopt});
    }
    return credits;
}

// Fills a track from one item. The flag matters only for the contributors at the end; the other
// fields look in both places a server may use, such as the media source first and then the item
// itself.
ks::Track trackFrom(const Json& item, const ks::Library& library, bool emby) {
    ks::Track track;
    track.id = idOf(item);
    track.mediaKey = track.id;
    track.title = textAt(item, "Name").value_or(QString());
    track.sortTitle = textAt(item, "ForcedSortName").value_or(track.title);

    const std::vector<const Json*> albumArtists = objectsAt(item, "AlbumArtists");
    const std::vector<const Json*> artistItems = objectsAt(item, "ArtistItems");
    const std::optional<QString> albumArtist = textAt(item, "AlbumArtist");
    const QStringList artistNames = textsAt(item, "Artists");
    // The joined list of track artists is preferred, and the album artist stands in only when that
    // list has no texts.
    track.artistName = !artistNames.isEmpty() ? artistNames.join(QStringLiteral(", ")) : albumArtist.value_or(QString());

    for (const Json* entry : artistItems) {
        const Json& name = member(*entry, "Name");
        if (!name.is_string() || qtext(name).trimmed().isEmpty()) continue;
        const std::optional<QString> id = textAt(*entry, "Id");
        const QStringList parts = ks::ArtistRef::split(qtext(name));
        // An undivided name keeps its own id and its untrimmed spelling.
        if (parts.size() < 2) {
            track.artists.append({qtext(name), id});
            continue;
        }
        for (const QString& part : parts) {
            std::optional<QString> partId;
            // An id for a combined artist does not fit its parts, so each part borrows the id of
            // the album artist with the same name, ignoring case. Without a match the part stays
            // without an id.
            for (const Json* albumArtistEntry : albumArtists) {
                if (textAt(*albumArtistEntry, "Name").value_or(QString()).compare(part, Qt::CaseInsensitive) == 0) {
                    partId = textAt(*albumArtistEntry, "Id");
                    break;
                }
            }
            track.artists.append({part, partId});
        }
    }
    if (!albumArtists.empty()) track.artistId = textAt(*albumArtists.front(), "Id");
    // The track's first artist is asked only when the album artists gave no id.
    if (!track.artistId && !artistItems.empty()) track.artistId = textAt(*artistItems.front(), "Id");
    track.albumTitle = textAt(item, "Album").value_or(QString());
    track.albumId = textAt(item, "AlbumId");
    // The album artist line is stored only when the item also lists album artists; artistName
    // above may still have used it.
    if (!albumArtists.empty()) track.albumArtist = albumArtist;
    track.albumArtists = artistRefs(albumArtists);
    track.duration = durationOfTicks(item).value_or(ks::Duration{});
    track.library = library;
    track.thumb = thumbOf(item, true);
    track.index = integer(member(item, "IndexNumber"));
    track.discNumber = integer(member(item, "ParentIndexNumber"));
    track.year = integer(member(item, "ProductionYear"));

    const std::vector<const Json*> sources = objectsAt(item, "MediaSources");
    const Json* source = sources.empty() ? nullptr : sources.front();
    // A named null lets both branches of the conditional below be references to existing values,
    // so no stream list is copied and audio can safely point into the item.
    static const Json none;
    const Json& sourceStreams = source ? member(*source, "MediaStreams") : none;
    // The item's own streams are used only when the first source has none at all. An empty array
    // in the source still counts as present.
    const Json& streams = !sourceStreams.is_null() ? sourceStreams : member(item, "MediaStreams");
    const Json* audio = nullptr;
    for (const Json* stream : objects(streams)) {
        const Json& type = member(*stream, "Type");
        if (type.is_string() && type.get_ref<const std::string&>() == "Audio") {
            audio = stream;
            break;
        }
    }
    track.codec = audio ? textAt(*audio, "Codec") : std::nullopt;
    // Without an audio stream or a codec in it, the container name stands in.
    if (!track.codec) track.codec = textAt(item, "Container");
    std::optional<double> bitsPerSecond = source ? num(member(*source, "Bitrate")) : std::nullopt;
    if (!bitsPerSecond) bitsPerSecond = num(member(item, "Bitrate"));
    if (!bitsPerSecond && audio) bitsPerSecond = num(member(*audio, "BitRate"));
    // Bits per second become whole kilobits, rounded to the nearest: 1,411,200 gives 1411. Zero or
    // a negative value leaves the bitrate empty.
    if (bitsPerSecond && *bitsPerSecond > 0) track.bitrate = std::llround(*bitsPerSecond / 1000.0);
    track.rating = ratingOf(item);
    if (audio) {
        track.sampleRate = integer(member(*audio, "SampleRate"));
        track.bitDepth = integer(member(*audio, "BitDepth"));
    }
    track.gain = num(member(item, "NormalizationGain"));
    const Json& userData = member(item, "UserData");
    // UserData may be absent; member then yields null twice and both fields stay empty.
    track.lastPlayed = dateOf(member(userData, "LastPlayedDate"));
    track.playCount = integer(member(userData, "PlayCount"));
    track.added = dateOf(member(item, "DateCreated"));
    track.file = textAt(item, "Path");
    track.genres = textsAt(item, "Genres");
    if (emby) {
        track.contributors = composerCredits(item);
        // Composers already came from the item's own list, so only conductors and lyricists are
        // added from People. Taking its composers too could list them twice.
        for (const ks::Credit& credit : peopleCredits(item))
            if (credit.role == ks::CreditRole::conductor || credit.role == ks::CreditRole::lyricist)
                track.contributors.append(credit);
    } else {
        track.contributors = peopleCredits(item);
    }
    return track;
}

ks::Album albumFrom(const Json& item, const ks::Library& library) {
    ks::Album album;
    album.id = idOf(item);
    album.title = textAt(item, "Name").value_or(QString());
    // sortOf returns nothing when the sort name matches the title but for case, so the title
    // itself is then the sort key.
    album.sortTitle = sortOf(item).value_or(album.title);
    const std::vector<const Json*> albumArtists = objectsAt(item, "AlbumArtists");
    if (const std::optional<QString> line = textAt(item, "AlbumArtist")) {
        album.artistName = *line;
    } else {
        // Without a ready-made artist line, one is joined from the listed names, as "A, B".
        QStringList names;
        for (const Json* entry : albumArtists)
            if (const Json& name = member(*entry, "Name"); name.is_string()) names.append(qtext(name));
        album.artistName = names.join(QStringLiteral(", "));
    }
    if (!albumArtists.empty()) album.artistId = textAt(*albumArtists.front(), "Id");
    album.artists = artistRefs(albumArtists);
    album.library = library;
    album.thumb = thumbOf(item);
    album.year = integer(member(item, "ProductionYear"));
    album.genres = textsAt(item, "Genres");
    album.rating = ratingOf(item);
    album.summary = textAt(item, "Overview");
    album.added = dateOf(member(item, "DateCreated"));
    album.trackCount = integer(member(item, "ChildCount"));
    QStringList studios;
    for (const Json* studio : objectsAt(item, "Studios"))
        if (const std::optional<QString> name = trimmedNameOf(*studio)) studios.append(*name);
    // The label stays unset when no studio has a name, so it is never an empty text.
    if (!studios.isEmpty()) album.label = studios.join(QStringLiteral("; "));
    return album;
}

ks::Artist artistFrom(const Json& item, const ks::Library& library) {
    ks::Artist artist;
    artist.id = idOf(item);
    artist.name = textAt(item, "Name").value_or(QString());
    // Same fallback as for albums: the name itself unless the server has a truly different sort
    // name.
    artist.sortName = sortOf(item).value_or(artist.name);
    artist.library = library;
    artist.thumb = thumbOf(item);
    artist.background = backgroundOf(item);
    artist.rating = ratingOf(item);
    artist.summary = textAt(item, "Overview");
    return artist;
}

ks::Playlist playlistFrom(const Json& item) {
    ks::Playlist playlist;
    playlist.id = idOf(item);
    playlist.title = textAt(item, "Name").value_or(QString());
    playlist.thumb = thumbOf(item);
    playlist.summary = textAt(item, "Overview");
    // Count and duration become zero when the server leaves them out, so here zero can also mean
    // unknown.
    playlist.trackCount = integer(member(item, "ChildCount")).value_or(0);
    playlist.duration = durationOfTicks(item).value_or(ks::Duration{});
    return playlist;
}

QString lyricText(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return qtext(value);
    // The number 3 becomes "3", which lets ids and stream indexes of either type be put into a
    // request path.
    return QString::fromStdString(value.dump());
}

// Stricter than num in one respect: the finite check at the end covers JSON numbers as well as
// texts.
std::optional<double> lyricTicks(const Json& value) {
    double ticks = 0;
    if (value.is_number()) {
        ticks = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        ticks = qtext(value).trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(ticks)) return std::nullopt; // no start can be made of it
    return ticks;
}

std::optional<ks::Lyrics> lyricsFrom(const QList<LyricRecord>& records, double offsetTicks) {
    // Pieces holding only blanks count as no lyrics at all, even when they carry start times.
    const bool words = std::any_of(records.begin(), records.end(), [](const LyricRecord& r) { return !r.text.trimmed().isEmpty(); });
    if (!words) return std::nullopt;
    QSet<double> starts;
    for (const LyricRecord& record : records)
        if (record.ticks) starts.insert(*record.ticks);
    // A single shared start, such as 0 on each line, says nothing about timing, so those lyrics
    // are treated as plain text.
    const bool synced = starts.size() > 1;

    // The two-character break comes first in the pattern, so "\r\n" splits once and does not leave
    // an empty line between.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
    QList<ks::LyricLine> lines;
    for (const LyricRecord& record : records) {
        const QStringList pieces = record.text.split(lineEnd);
        if (!synced) {
            for (const QString& piece : pieces) lines.append({piece, std::nullopt});
            continue;
        }
        // Among timed lyrics, a piece without a start has no place in the order and is left out.
        if (!record.ticks) continue;
        // Ticks become milliseconds after the offset is taken off: (125,000,000 - 5,000,000) /
        // 10,000 gives 12,000 ms. An offset larger than the start would go negative, so it stops
        // at 0.
        const qint64 ms = std::max<qint64>(0, std::llround((*record.ticks - offsetTicks) / 10'000.0));
        for (const QString& piece : pieces) lines.append({piece.trimmed(), std::chrono::milliseconds(ms)});
    }
    if (synced) {
        // The sort must be stable because lines split from one piece share a start and have to
        // keep their order. Reading the starts unchecked is fine, as every line added in the
        // synced case has one.
        std::stable_sort(lines.begin(), lines.end(), [](const ks::LyricLine& a, const ks::LyricLine& b) { return *a.start < *b.start; });
    } else {
        // Plain lyrics lose blank lines at both ends only; those inside separate verses and stay.
        const auto blank = [](const ks::LyricLine& line) { return line.text.trimmed().isEmpty(); };
        while (!lines.isEmpty() && blank(lines.first())) lines.removeFirst();
        while (!lines.isEmpty() && blank(lines.last())) lines.removeLast();
    }
    ks::Lyrics lyrics;
    lyrics.lines = lines;
    lyrics.synced = synced;
    lyrics.source = ks::LyricsSource::server;
    return lyrics;
}

} // namespace app::jellyfin
