/*
 * Turns the JSON of Subsonic answers into the player's tracks, albums, artists and playlists. The
 * small readers come in two kinds: text(), number() and dateOf() give nothing for a value of the
 * wrong type, while asText() and asInteger() throw a JsonFormatError. The mappers use both, so a
 * wrong type in a strictly read field fails the whole item, as does an id that is not a text.
 * albumTracks() reads the disc titles first and hands them to trackFrom() for each song.
 */
#include "app/backends/subsonic/subsonic_mapping.h"

#include "ks_core/models/json_format_error.h"
#include "ks_core/models/release_types.h"
#include "ks_core/names.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::subsonic {

namespace {

// member() returns a reference, so the null it gives for a missing key must be an object that
// outlives the call.
const Json& nullJson() {
    static const Json none;
    return none;
}

[[noreturn]] void wrongType(const char* key, const char* kind) {
    throw ks::JsonFormatError(
        QStringLiteral("The Subsonic answer could not be read: \"%1\" is not %2.").arg(QLatin1String(key), QLatin1String(kind)));
}

QString qtext(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// A real number cut toward zero into the integer range.
qint64 wholeOf(double value) {
    // NaN has no integer value and would pass through the clamp. The bound of 9.2e18 lies just
    // inside the qint64 range, since converting a double beyond that range is undefined. -3.7
    // gives -3.
    if (std::isnan(value)) return 0;
    constexpr double top = 9.2e18;
    return qint64(std::clamp(std::trunc(value), -top, top));
}

} // namespace

// Accepts a list or a single object in its place; elements that are not objects are skipped. The
// pointers lead into `value`, which must outlive the returned vector.
std::vector<const Json*> objects(const Json& value) {
    std::vector<const Json*> list;
    if (value.is_array()) {
        list.reserve(value.size());
        for (const Json& element : value)
            if (element.is_object()) list.push_back(&element);
    } else if (value.is_object()) {
        list.push_back(&value);
    }
    return list;
}

std::vector<const Json*> objects(const Json& object, const char* key) { return objects(member(object, key)); }

// Gives null for a missing key and for an `object` that is no object, so look-ups can be nested
// without a check at each step. The reference may lead into `object`, which must live as long as
// it is used.
const Json& member(const Json& object, const char* key) {
    if (!object.is_object()) return nullJson();
    const auto found = object.find(key);
    return found == object.end() ? nullJson() : *found;
}

// Only a missing or null value gives nothing; an empty text comes back as an empty text, unlike in
// text().
std::optional<QString> asText(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) wrongType(key, "a text");
    return qtext(value);
}

std::optional<qint64> asInteger(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (value.is_null()) return std::nullopt;
    // Strict about the form: 12.0 is a real number in JSON and is refused, as is the text "12".
    if (!value.is_number_integer()) wrongType(key, "a whole number");
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // A number beyond the qint64 range is held at its maximum instead of turning negative.
        return v > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(v);
    }
    return value.get<qint64>();
}

// Blank texts count as not given, and the result is trimmed.
std::optional<QString> text(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const QString trimmed = qtext(value).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<double> number(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    bool ok = false;
    const double parsed = qtext(value).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed)) return std::nullopt;
    return parsed;
}

// A peak of zero or less counts as not given.
std::optional<double> peak(const Json& value) {
    const auto n = number(value);
    if (!n || !(*n > 0)) return std::nullopt;
    return n;
}

// Accepts ids sent as numbers: 42 gives "42". Null, booleans, lists and objects give an empty
// text.
QString idText(const Json& value) {
    if (value.is_string()) return qtext(value);
    if (value.is_number_integer()) return QString::number(value.get<qint64>());
    if (value.is_number()) return QString::fromStdString(value.dump());
    return {};
}

// Takes a value of whatever type: 42 gives "42", true gives "true" and null an empty text. Strings
// are handled apart because dump() would put them in quotes.
QString textOf(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return qtext(value);
    return QString::fromStdString(value.dump());
}

// Albums without a year count as year 0 and come first; albums of the same year keep their order.
void sortByYear(QList<ks::Album>& albums) {
    std::stable_sort(albums.begin(), albums.end(),
                     [](const ks::Album& a, const ks::Album& b) { return a.year.value_or(0) < b.year.value_or(0); });
}

std::optional<ks::TimePoint> dateOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const QString raw = qtext(value).trimmed();
    QDateTime time = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (!time.isValid()) time = QDateTime::fromString(raw, Qt::ISODate);
    if (!time.isValid()) return std::nullopt;
    // A time sent without a zone is parsed as local. Only the label changes here, not the clock
    // reading: 10:00 becomes 10:00 UTC on every machine.
    if (time.timeSpec() == Qt::LocalTime) time.setTimeSpec(Qt::UTC);
    return ks::TimePoint(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

// Brings the five stars onto a scale of ten: 3 stars give 6. A rating above zero wins over the
// star mark, so a starred item with 3 stars stays at 6; a starred item without a rating gets 10.
std::optional<double> ratingOf(const Json& item) {
    const Json& stars = member(item, "userRating");
    if (stars.is_number() && stars.get<double>() > 0) return std::clamp(stars.get<double>() * 2, 0.0, 10.0);
    if (!member(item, "starred").is_null()) return 10.0;
    return std::nullopt;
}

std::optional<qint64> kbitPerSecond(std::optional<qint64> bitRate) {
    // Values from 10,000 up are read as bits per second and rounded to kbit/s: 320,000 gives 320
    // and 1,411,500 gives 1,412. Smaller ones, such as 9,216, pass unchanged.
    if (!bitRate || *bitRate < 10'000) return bitRate;
    return (*bitRate + 500) / 1'000;
}

std::optional<QString> codecOf(const std::optional<QString>& suffix, std::optional<qint64> bitRate) {
    if (!suffix) return std::nullopt;
    const QString lower = suffix->toLower();
    // Files with these suffixes can hold either codec, so the bit rate decides: 900 kbit/s gives
    // "alac", 256 or an unknown rate "aac". The rate must already be in kbit/s.
    if (lower == u"m4a" || lower == u"mp4") return bitRate.value_or(0) > 512 ? QStringLiteral("alac") : QStringLiteral("aac");
    return suffix;
}

QList<ks::ArtistRef> artistRefs(const Json& value) {
    QList<ks::ArtistRef> refs;
    for (const Json* artist : objects(value)) {
        const auto name = text(member(*artist, "name"));
        if (!name) continue;
        refs.append({*name, asText(*artist, "id")});
    }
    // Fewer than two named artists give an empty list, which callers take as the sign to use the
    // plain artist fields instead.
    if (refs.size() < 2) refs.clear();
    return refs;
}

// Chooses the artist line of an album. The line the server sent stays when there are no refs or
// when it names at least one of them; otherwise the names are joined, as in "Night Choir; Low
// Tide".
std::optional<QString> albumLine(const Json& line, const QList<ks::ArtistRef>& refs) {
    const std::optional<QString> sent = line.is_string() ? std::optional(qtext(line)) : std::nullopt;
    if (refs.isEmpty()) return sent;
    if (sent && std::any_of(refs.begin(), refs.end(), [&](const ks::ArtistRef& ref) { return ks::namesArtist(*sent, ref.name); }))
        return sent;
    QStringList names;
    for (const ks::ArtistRef& ref : refs) names << ref.name;
    return names.join(QStringLiteral("; "));
}

QList<ks::Credit> contributors(const Json& song) {
    QList<ks::Credit> credits;
    for (const Json* contributor : objects(song, "contributors")) {
        const auto artists = objects(*contributor, "artist");
        if (artists.empty()) continue;
        const auto name = text(member(*artists.front(), "name"));
        if (!name) continue;
        const auto role = ks::creditRoleNamed(asText(*contributor, "role")).value_or(ks::CreditRole::other);
        credits.append({role, *name, asText(*artists.front(), "id"), text(member(*contributor, "subRole"))});
    }
    if (const auto composer = text(member(song, "displayComposer"))) {
        const bool hasComposer =
            std::any_of(credits.begin(), credits.end(), [](const ks::Credit& c) { return c.role == ks::CreditRole::composer; });
        // The display text only fills in for a missing composer credit, so a composer is not
        // listed twice. It goes to the front and has no artist id.
        if (!hasComposer) credits.prepend({ks::CreditRole::composer, *composer, std::nullopt, std::nullopt});
    }
    return credits;
}

DiscTitles discTitlesOf(const Json& album) {
    DiscTitles titles;
    for (const Json* disc : objects(album, "discTitles")) {
        const Json& number = member(*disc, "disc");
        const auto title = text(member(*disc, "title"));
        // An entry counts only with a whole disc number and a title that is not blank. A later
        // entry for the same disc replaces the earlier one.
        if (number.is_number_integer() && title) titles.insert(number.get<qint64>(), *title);
    }
    return titles;
}

// Maps one song object. `discTitles` comes from the album the song was read with; without it the
// track has no disc subtitle.
ks::Track trackFrom(const Json& song, const ks::Library& library, const DiscTitles& discTitles) {
    ks::Track track;
    const Json& id = member(song, "id");
    if (!id.is_string()) wrongType("id", "a text");
    track.id = qtext(id);
    track.mediaKey = track.id;
    track.title = asText(song, "title").value_or(QString());
    track.sortTitle = asText(song, "sortName").value_or(track.title);
    track.artistName = asText(song, "artist").value_or(QString());
    track.artistId = asText(song, "artistId");
    // Unlike the album artists below, this list is kept even when it holds a single name.
    for (const Json* artist : objects(song, "artists")) {
        const Json& name = member(*artist, "name");
        if (!text(name)) continue;
        track.artists.append({qtext(name), asText(*artist, "id")});
    }
    track.albumArtists = artistRefs(member(song, "albumArtists"));
    // With fewer than two named album artists the refs are empty and albumArtist stays unset.
    if (!track.albumArtists.isEmpty()) track.albumArtist = albumLine(member(song, "displayAlbumArtist"), track.albumArtists);
    track.albumTitle = asText(song, "album").value_or(QString());
    track.albumId = asText(song, "albumId");
    track.duration = std::chrono::seconds(asInteger(song, "duration").value_or(0));
    track.library = library;
    track.thumb = asText(song, "coverArt");
    track.index = asInteger(song, "track");
    track.discNumber = asInteger(song, "discNumber");
    track.year = asInteger(song, "year");
    // Must come before codecOf, which compares the rate with a limit in kbit/s.
    track.bitrate = kbitPerSecond(asInteger(song, "bitRate"));
    track.codec = codecOf(asText(song, "suffix"), track.bitrate);
    track.rating = ratingOf(song);
    track.sampleRate = asInteger(song, "samplingRate");
    track.bitDepth = asInteger(song, "bitDepth");
    // A gain may well be zero or negative, so it goes through number(); the peaks go through
    // peak(), which takes only values above zero.
    if (const Json& gains = member(song, "replayGain"); gains.is_object()) {
        track.gain = number(member(gains, "trackGain"));
        track.albumGain = number(member(gains, "albumGain"));
        track.peak = peak(member(gains, "trackPeak"));
        track.albumPeak = peak(member(gains, "albumPeak"));
    }
    track.lastPlayed = dateOf(member(song, "played"));
    track.playCount = asInteger(song, "playCount");
    track.added = dateOf(member(song, "created"));
    track.file = asText(song, "path");
    track.contributors = contributors(song);
    // The first work with a name that is not blank is taken, the rest ignored.
    for (const Json* work : objects(song, "works")) {
        const QString name = asText(*work, "name").value_or(QString()).trimmed();
        if (!name.isEmpty()) {
            track.work = name;
            break;
        }
    }
    if (const auto movements = objects(song, "movements"); !movements.empty()) {
        const Json& movement = *movements.front();
        track.movementName = text(member(movement, "name"));
        // Number and count may come as a text or a real number, so they are read leniently and
        // then cut to a whole number.
        if (const auto n = number(member(movement, "number"))) track.movementNumber = wholeOf(*n);
        if (const auto n = number(member(movement, "count"))) track.movementCount = wholeOf(*n);
    }
    if (track.discNumber) {
        if (const auto title = discTitles.find(*track.discNumber); title != discTitles.end()) track.discSubtitle = *title;
    }
    if (const Json& moods = member(song, "moods"); moods.is_array()) {
        for (const Json& mood : moods) {
            if (!mood.is_string()) continue;
            const QString trimmed = qtext(mood).trimmed();
            if (!trimmed.isEmpty()) track.moods << trimmed;
        }
    }
    track.comment = text(member(song, "comment"));
    // A tempo below 1 counts as not given.
    if (const Json& bpm = member(song, "bpm"); bpm.is_number_integer() && bpm.get<qint64>() >= 1) track.bpm = bpm.get<qint64>();
    return track;
}

ks::Album albumFrom(const Json& object, const ks::Library& library) {
    ks::Album album;
    const Json& id = member(object, "id");
    if (!id.is_string()) wrongType("id", "a text");
    album.id = qtext(id);
    // The first of these keys that is present gives the title, even when its text is empty.
    for (const char* key : {"name", "title", "album"}) {
        if (const auto title = asText(object, key)) {
            album.title = *title;
            break;
        }
    }
    album.sortTitle = asText(object, "sortName").value_or(album.title);
    album.artists = artistRefs(member(object, "artists"));
    album.artistName = albumLine(member(object, "artist"), album.artists).value_or(QString());
    // With several artists the id is that of the first one listed, so it fits `artists`. If that
    // one has no id, or the list is empty, the plain artistId is used.
    if (!album.artists.isEmpty() && album.artists.front().id) album.artistId = album.artists.front().id;
    else album.artistId = asText(object, "artistId");
    album.compilation = member(object, "isCompilation").is_boolean() && member(object, "isCompilation").get<bool>();
    album.library = library;
    album.thumb = asText(object, "coverArt");
    album.year = asInteger(object, "year");
    // Keeps the genres free of duplicates and in order: `genre` "Jazz" with `genres` Jazz and Soul
    // gives Jazz, Soul.
    QSet<QString> seen;
    const auto addGenre = [&](const QString& name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            album.genres << name;
        }
    };
    if (const Json& genre = member(object, "genre"); genre.is_string() && !qtext(genre).isEmpty()) addGenre(qtext(genre));
    if (const Json& genres = member(object, "genres"); !genres.is_null()) {
        // A `genres` value that is not a list of objects fails the whole album, while an entry
        // whose name is not a text is merely skipped.
        if (!genres.is_array()) wrongType("genres", "a list");
        for (const Json& genre : genres) {
            if (!genre.is_object()) wrongType("genres", "a list of objects");
            if (const Json& name = member(genre, "name"); name.is_string()) addGenre(qtext(name));
        }
    }
    album.rating = ratingOf(object);
    album.added = dateOf(member(object, "created"));
    album.trackCount = asInteger(object, "songCount");
    if (const Json& types = member(object, "releaseTypes"); types.is_array()) {
        QStringList values;
        for (const Json& type : types)
            if (type.is_string()) values << qtext(type);
        // Without a single text among the types the release type stays unset.
        if (!values.isEmpty()) album.releaseType = ks::releaseTypeOf(values);
    }
    if (const Json& date = member(object, "originalReleaseDate"); date.is_object()) {
        const Json& year = member(date, "year");
        // A year of zero or less counts as not given.
        if (year.is_number_integer() && year.get<qint64>() > 0) album.originalYear = year.get<qint64>();
    }
    QStringList labels;
    for (const Json* label : objects(object, "recordLabels")) {
        const QString name = asText(*label, "name").value_or(QString()).trimmed();
        if (!name.isEmpty()) labels << name;
    }
    if (!labels.isEmpty()) album.label = labels.join(QStringLiteral("; "));
    return album;
}

ks::Artist artistFrom(const Json& object, const ks::Library& library) {
    ks::Artist artist;
    const Json& id = member(object, "id");
    if (!id.is_string()) wrongType("id", "a text");
    artist.id = qtext(id);
    artist.name = asText(object, "name").value_or(QString());
    artist.sortName = asText(object, "sortName").value_or(artist.name);
    artist.library = library;
    artist.thumb = asText(object, "coverArt");
    artist.rating = ratingOf(object);
    return artist;
}

// The number of songs and the duration become 0 when the server leaves them out. A playlist gets
// no library.
ks::Playlist playlistFrom(const Json& object) {
    ks::Playlist playlist;
    const Json& id = member(object, "id");
    if (!id.is_string()) wrongType("id", "a text");
    playlist.id = qtext(id);
    playlist.title = asText(object, "name").value_or(QString());
    playlist.thumb = asText(object, "coverArt");
    playlist.summary = asText(object, "comment");
    playlist.trackCount = asInteger(object, "songCount").value_or(0);
    playlist.duration = std::chrono::seconds(asInteger(object, "duration").value_or(0));
    return playlist;
}

// Maps the songs of a getAlbum answer in the order sent. An album without `song` gives an empty
// list, and entries that are not objects are skipped, but a song that trackFrom refuses fails the
// whole album.
QList<ks::Track> albumTracks(const Json& envelope, const ks::Library& library) {
    const Json& album = member(envelope, "album");
    const DiscTitles titles = discTitlesOf(album);
    QList<ks::Track> tracks;
    const Json& songs = member(album, "song");
    if (songs.is_null()) return tracks;
    if (!songs.is_array()) wrongType("song", "a list");
    tracks.reserve(qsizetype(songs.size()));
    for (const Json& song : songs) {
        if (!song.is_object()) continue;
        tracks.append(trackFrom(song, library, titles));
    }
    return tracks;
}

} // namespace app::subsonic
