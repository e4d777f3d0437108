#include "app/backends/plex/plex_mapping.h"

#include "ks_core/base/error.h"
#include "ks_core/models/release_types.h"
#include "ks_core/models/time_values.h"

#include <algorithm>

namespace app::plex {
namespace {

[[noreturn]] void wrongType(const char* key) {
    throw ks::Error(QStringLiteral("The Plex server's answer holds an unexpected value under \"%1\".")
                        .arg(QLatin1String(key)));
}

const Json* find(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

QString textOf(const Json& value) {
    const auto& text = value.get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString requiredText(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value || !value->is_string()) wrongType(key);
    return textOf(*value);
}

std::optional<double> numberAt(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) wrongType(key);
    return value->get<double>();
}

// Seconds since the epoch, only from a JSON integer.
std::optional<ks::TimePoint> timeAt(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    return ks::timeFromEpochMs(value->get<qint64>() * 1000);
}

// A number, or a text that reads as one; anything else is nothing.
std::optional<double> lenientNumberAt(const Json* object, const char* key) {
    if (!object) return std::nullopt;
    const Json* value = find(*object, key);
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) {
        bool ok = false;
        const double number = textOf(*value).trimmed().toDouble(&ok);
        if (ok) return number;
    }
    return std::nullopt;
}

const Json* firstOf(const Json* object, const char* key) {
    if (!object) return nullptr;
    const Json* list = find(*object, key);
    if (!list) return nullptr;
    if (!list->is_array()) wrongType(key);
    if (list->empty()) return nullptr;
    return &(*list)[0];
}

const Json* audioStreamOf(const Json* part) {
    if (!part) return nullptr;
    const Json* streams = find(*part, "Stream");
    if (!streams) return nullptr;
    if (!streams->is_array()) wrongType("Stream");
    for (const Json& stream : *streams) {
        const Json* type = find(stream, "streamType");
        if (type && type->is_number() && type->get<double>() == 2) return &stream;
    }
    return nullptr;
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

QString lowerTrimmed(const QString& text) { return text.trimmed().toLower(); }

} // namespace

std::optional<QString> textAt(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(key);
    return textOf(*value);
}

std::optional<qint64> integerAt(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number_integer()) wrongType(key);
    return value->get<qint64>();
}

Json metadataOf(Json answer) {
    Json items = Json::array();
    if (!answer.is_object()) return items;
    const auto container = answer.find("MediaContainer");
    if (container == answer.end() || !container->is_object()) return items;
    const auto metadata = container->find("Metadata");
    if (metadata == container->end() || !metadata->is_array()) return items;
    items = std::move(*metadata);
    const auto sectionId = container->find("librarySectionID");
    if (sectionId == container->end() || sectionId->is_null()) return items;
    const auto sectionTitle = container->find("librarySectionTitle");
    for (Json& item : items) {
        if (!item.is_object() || find(item, "librarySectionID")) continue;
        item["librarySectionID"] = *sectionId;
        if (sectionTitle != container->end()) item["librarySectionTitle"] = *sectionTitle;
    }
    return items;
}

std::optional<QString> sectionIdOf(const Json& item) {
    const Json* value = find(item, "librarySectionID");
    if (!value) return std::nullopt;
    if (value->is_string()) return textOf(*value);
    if (value->is_number_integer()) return QString::number(value->get<qint64>());
    return QString::fromStdString(value->dump());
}

ks::Library libraryFor(const Json& item, const QList<ks::Library>& libraries) {
    const std::optional<QString> sectionId = sectionIdOf(item);
    if (sectionId)
        for (const ks::Library& library : libraries)
            if (library.id == *sectionId) return library;
    const Json* title = find(item, "librarySectionTitle");
    return ks::Library{sectionId.value_or(QStringLiteral("?")),
                       title && title->is_string() ? textOf(*title) : QString()};
}

QStringList tagsOf(const Json* value) {
    QStringList tags;
    if (!value || value->is_null()) return tags;
    if (!value->is_array()) return tags;
    for (const Json& element : *value) {
        if (!element.is_object()) continue;
        const Json* tag = find(element, "tag");
        if (!tag || !tag->is_string()) continue;
        const QString text = textOf(*tag).trimmed();
        if (!text.isEmpty()) tags.append(text);
    }
    return tags;
}

std::optional<QString> codecOf(const Json* media) {
    if (!media) return std::nullopt;
    const std::optional<QString> codec = textAt(*media, "audioCodec");
    const std::optional<QString> container = textAt(*media, "container");
    if (codec == QLatin1String("pcm") && container &&
        (*container == QLatin1String("wav") || *container == QLatin1String("aiff")))
        return container;
    return codec;
}

QList<ks::ArtistRef> artistRefsOf(const Json* value) {
    QList<ks::ArtistRef> refs;
    if (!value || !value->is_string()) return refs;
    const QStringList names = ks::ArtistRef::split(textOf(*value));
    if (names.size() < 2) return refs;
    for (const QString& name : names) refs.append(ks::ArtistRef{name, std::nullopt});
    return refs;
}

QStringList sortedIgnoringCase(QStringList texts) {
    std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return QString::compare(a.toLower(), b.toLower(), Qt::CaseSensitive) < 0;
    });
    return texts;
}

int kindRank(const QString& tag) {
    const std::optional<QString> kind = ks::releaseTypeOf({tag});
    if (!kind) return 11;
    static const QList<std::pair<QString, int>> ranks{
        {QStringLiteral("Album"), 0},      {QStringLiteral("EP"), 1},     {QStringLiteral("Single"), 2},
        {QStringLiteral("Live"), 3},       {QStringLiteral("Soundtrack"), 5}, {QStringLiteral("Remix"), 6},
        {QStringLiteral("DJ-mix"), 7},     {QStringLiteral("Demo"), 8},   {QStringLiteral("Compilation"), 10}};
    for (const auto& [name, rank] : ranks)
        if (*kind == name) return rank;
    return 11;
}

QStringList ranked(const QStringList& subformats) {
    QStringList result = sortedIgnoringCase(subformats);
    std::stable_sort(result.begin(), result.end(),
                     [](const QString& a, const QString& b) { return kindRank(a) < kindRank(b); });
    return result;
}

QStringList kindsOf(const QStringList& formats, const QStringList& subformats) {
    QStringList kinds;
    for (const QString& format : sortedIgnoringCase(formats))
        if (lowerTrimmed(format) != QLatin1String("album")) kinds.append(format);
    kinds.append(ranked(subformats));
    return kinds;
}

QStringList withStyles(const QStringList& genres, const QStringList& styles) {
    QStringList result = genres;
    QStringList seen;
    seen.reserve(genres.size() + styles.size());
    for (const QString& genre : genres) seen.append(genre.toLower());
    for (const QString& style : styles) {
        const QString lower = style.toLower();
        if (seen.contains(lower)) continue;
        seen.append(lower);
        result.append(style);
    }
    return result;
}

ks::Track trackOf(const Json& item, const ks::Library& library) {
    ks::Track track;
    track.id = requiredText(item, "ratingKey");
    track.title = textAt(item, "title").value_or(QString());
    track.sortTitle = textAt(item, "titleSort").value_or(track.title);

    const Json* grandparent = find(item, "grandparentTitle");
    if (grandparent && grandparent->is_string() && !isBlank(textOf(*grandparent)))
        track.albumArtist = textOf(*grandparent);
    track.albumArtists = track.albumArtist ? artistRefsOf(grandparent) : QList<ks::ArtistRef>{};
    track.artistId = textAt(item, "grandparentRatingKey");

    const QString original = textAt(item, "originalTitle").value_or(QString());
    if (!isBlank(original)) {
        track.artistName = original;
        const QString albumArtistKey = track.albumArtist ? lowerTrimmed(*track.albumArtist) : QString();
        for (const QString& name : ks::ArtistRef::split(original)) {
            const bool isAlbumArtist = track.albumArtist && name.toLower() == albumArtistKey;
            track.artists.append(ks::ArtistRef{name, isAlbumArtist ? track.artistId : std::nullopt});
        }
    } else {
        track.artistName = track.albumArtist.value_or(QString());
    }

    track.albumTitle = textAt(item, "parentTitle").value_or(QString());
    track.albumId = textAt(item, "parentRatingKey");
    track.duration = std::chrono::milliseconds(integerAt(item, "duration").value_or(0));
    track.library = library;
    for (const char* key : {"thumb", "parentThumb", "grandparentThumb"})
        if (auto thumb = textAt(item, key)) {
            track.thumb = thumb;
            break;
        }
    track.index = integerAt(item, "index");
    track.discNumber = integerAt(item, "parentIndex");
    track.year = integerAt(item, "parentYear");
    if (!track.year) track.year = integerAt(item, "year");

    const Json* media = firstOf(&item, "Media");
    const Json* part = firstOf(media, "Part");
    const Json* stream = audioStreamOf(part);
    track.codec = codecOf(media);
    if (media) track.bitrate = integerAt(*media, "bitrate");
    if (part) {
        track.mediaKey = textAt(*part, "key").value_or(QString());
        track.file = textAt(*part, "file");
    }
    if (stream) {
        track.sampleRate = integerAt(*stream, "samplingRate");
        track.bitDepth = integerAt(*stream, "bitDepth");
    }
    track.gain = lenientNumberAt(stream, "gain");
    track.albumGain = lenientNumberAt(stream, "albumGain");
    track.peak = lenientNumberAt(stream, "peak");
    track.albumPeak = lenientNumberAt(stream, "albumPeak");

    track.rating = numberAt(item, "userRating");
    track.lastPlayed = timeAt(item, "lastViewedAt");
    track.playCount = integerAt(item, "viewCount");
    track.added = timeAt(item, "addedAt");
    track.genres = tagsOf(find(item, "Genre"));
    track.moods = tagsOf(find(item, "Mood"));
    return track;
}

ks::Album albumOf(const Json& item, const ks::Library& library) {
    ks::Album album;
    album.id = requiredText(item, "ratingKey");
    album.title = textAt(item, "title").value_or(QString());
    album.sortTitle = textAt(item, "titleSort").value_or(album.title);
    album.artistName = textAt(item, "parentTitle").value_or(QString());
    album.artistId = textAt(item, "parentRatingKey");
    album.artists = artistRefsOf(find(item, "parentTitle"));
    album.library = library;
    album.thumb = textAt(item, "thumb");
    if (!album.thumb) album.thumb = textAt(item, "parentThumb");
    album.year = integerAt(item, "year");
    album.genres = withStyles(tagsOf(find(item, "Genre")), sortedIgnoringCase(tagsOf(find(item, "Style"))));
    album.rating = numberAt(item, "userRating");
    album.summary = textAt(item, "summary");
    album.added = timeAt(item, "addedAt");
    album.trackCount = integerAt(item, "leafCount");
    album.releaseType = ks::releaseTypeOf(kindsOf(tagsOf(find(item, "Format")), tagsOf(find(item, "Subformat"))));
    const Json* studio = find(item, "studio");
    if (studio && studio->is_string() && !isBlank(textOf(*studio))) album.label = textOf(*studio).trimmed();
    return album;
}

ks::Artist artistOf(const Json& item, const ks::Library& library) {
    ks::Artist artist;
    artist.id = requiredText(item, "ratingKey");
    artist.name = textAt(item, "title").value_or(QString());
    artist.sortName = textAt(item, "titleSort").value_or(artist.name);
    artist.library = library;
    artist.thumb = textAt(item, "thumb");
    artist.background = textAt(item, "art");
    artist.rating = numberAt(item, "userRating");
    artist.summary = textAt(item, "summary");
    return artist;
}

ks::Playlist playlistOf(const Json& item) {
    ks::Playlist playlist;
    playlist.id = requiredText(item, "ratingKey");
    playlist.title = textAt(item, "title").value_or(QString());
    playlist.thumb = textAt(item, "thumb");
    if (!playlist.thumb) playlist.thumb = textAt(item, "composite");
    playlist.summary = textAt(item, "summary");
    playlist.trackCount = integerAt(item, "leafCount").value_or(0);
    playlist.duration = std::chrono::milliseconds(integerAt(item, "duration").value_or(0));
    const Json* smart = find(item, "smart");
    playlist.smart = smart && ((smart->is_boolean() && smart->get<bool>()) ||
                               (smart->is_number() && smart->get<double>() == 1));
    return playlist;
}

QString idOf(const Json& item, const ks::Library&) { return requiredText(item, "ratingKey"); }

std::optional<std::pair<QString, AlbumTraits>> traitsOfAlbum(const Json& item, const ks::Library&) {
    AlbumTraits traits;
    traits.kinds = kindsOf(tagsOf(find(item, "Format")), tagsOf(find(item, "Subformat")));
    traits.styles = sortedIgnoringCase(tagsOf(find(item, "Style")));
    if (traits.kinds.isEmpty() && traits.styles.isEmpty()) return std::nullopt;
    return std::pair{requiredText(item, "ratingKey"), std::move(traits)};
}

} // namespace app::plex
