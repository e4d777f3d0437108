#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/artist_ref.h"
#include "ks_core/models/library.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/track.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

// Turning the items of a Plex media server's answers into the library's records. Everything here
// depends only on its arguments, so it may run on a worker thread while a large page is parsed.
namespace app::plex {

using Json = nlohmann::ordered_json;

// What an album's tags say beyond its genres: its release kinds and its finer styles.
struct AlbumTraits {
    QStringList kinds;  // formats other than "Album" (sorted), then subformats in release-kind order
    QStringList styles; // sorted ignoring case
};

// The mapped items of one page of a section read, and the section's total when the server gave it.
template <typename T>
struct Page {
    QList<T> items;
    std::optional<qint64> total;
};

// The items of an answer's "MediaContainer"."Metadata", each carrying the container's section id
// and title when it has none of its own.
Json metadataOf(Json answer);

// The text form of an item's "librarySectionID" (a number becomes its digits), or nothing.
std::optional<QString> sectionIdOf(const Json& item);

// The music library among `libraries` that holds the item, or a made-up one that is none of them.
ks::Library libraryFor(const Json& item, const QList<ks::Library>& libraries);

ks::Track trackOf(const Json& item, const ks::Library& library);
ks::Album albumOf(const Json& item, const ks::Library& library);
ks::Artist artistOf(const Json& item, const ks::Library& library);
ks::Playlist playlistOf(const Json& item);
// The album's "ratingKey"; fails unless it is a text.
QString idOf(const Json& item, const ks::Library& library);
// The album's id with its traits, or nothing when it has neither kinds nor styles.
std::optional<std::pair<QString, AlbumTraits>> traitsOfAlbum(const Json& item, const ks::Library& library);

// The trimmed "tag" texts of a list of tag objects, empty ones left out; nothing gives none.
QStringList tagsOf(const Json* value);
// The codec shown for a media object: its audio codec, but the container for PCM in WAV or AIFF.
std::optional<QString> codecOf(const Json* media);
// One reference per artist when the text names two or more; none otherwise.
QList<ks::ArtistRef> artistRefsOf(const Json* value);
// Release kinds of an album's format and subformat tags.
QStringList kindsOf(const QStringList& formats, const QStringList& subformats);
QStringList ranked(const QStringList& subformats);
int kindRank(const QString& tag);
// The genres followed by the styles not yet among them, ignoring case.
QStringList withStyles(const QStringList& genres, const QStringList& styles);
// Ordered by lower-case form, code unit by code unit; equal forms keep their order.
QStringList sortedIgnoringCase(QStringList texts);

// The key's text, nothing when absent or null; fails when it holds anything else.
std::optional<QString> textAt(const Json& object, const char* key);
// The key's integer, nothing when absent or null; fails when it holds anything else.
std::optional<qint64> integerAt(const Json& object, const char* key);

} // namespace app::plex
