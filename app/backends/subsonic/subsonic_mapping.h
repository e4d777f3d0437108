#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/artist_ref.h"
#include "ks_core/models/credit.h"
#include "ks_core/models/library.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// How the objects of a Subsonic answer become the program's records. Everything here uses only
// its arguments, so it may run on a worker. A member of another JSON type than the one a field
// reads fails with a JsonFormatError, except where a reader is said to be lenient.
namespace app::subsonic {

using Json = nlohmann::ordered_json;
using DiscTitles = QHash<qint64, QString>;

// Lenient: the objects of an array, a single object as a list of one, anything else none.
std::vector<const Json*> objects(const Json& value);
std::vector<const Json*> objects(const Json& object, const char* key);
// The member, or the null value when it is missing.
const Json& member(const Json& object, const char* key);

// Strict readers: nothing for a missing or null member, a JsonFormatError for another type.
std::optional<QString> asText(const Json& object, const char* key);
std::optional<qint64> asInteger(const Json& object, const char* key);

// Lenient readers.
std::optional<QString> text(const Json& value); // trimmed, nothing when blank or not text
std::optional<double> number(const Json& value); // a number, or a text that parses as one
std::optional<double> peak(const Json& value);   // a number above zero
QString idText(const Json& value);               // a text as it is, a number as its digits, else empty
QString textOf(const Json& value);               // a text as it is, nothing as empty, anything else as JSON
std::optional<ks::TimePoint> dateOf(const Json& value); // an ISO 8601 text; UTC unless it says otherwise

// 0 to 10: twice "userRating" when it is above 0, else 10 for a "starred" item, else nothing.
std::optional<double> ratingOf(const Json& item);
// The bit rate in kbit/s. Some servers send bit/s (97557 for 97 kbit/s): no audio runs at
// 10,000 kbit/s, so a value from there on is taken as bit/s and divided by 1,000, rounded.
std::optional<qint64> kbitPerSecond(std::optional<qint64> bitRate);
// "aac" or "alac" for m4a and mp4 by the bit rate (above 512 kbit/s is lossless), else the suffix.
std::optional<QString> codecOf(const std::optional<QString>& suffix, std::optional<qint64> bitRate);
// Two or more artists, or none: a single artist is carried by the item's plain artist texts.
QList<ks::ArtistRef> artistRefs(const Json& value);
// The line as sent when it names one of the artists, else their names joined.
std::optional<QString> albumLine(const Json& line, const QList<ks::ArtistRef>& refs);
QList<ks::Credit> contributors(const Json& song);
DiscTitles discTitlesOf(const Json& album);

ks::Track trackFrom(const Json& song, const ks::Library& library, const DiscTitles& discTitles = {});
ks::Album albumFrom(const Json& album, const ks::Library& library);
ks::Artist artistFrom(const Json& artist, const ks::Library& library);
ks::Playlist playlistFrom(const Json& playlist);
// By year, oldest first, an album without a year counting as year 0; equal years keep their order.
void sortByYear(QList<ks::Album>& albums);

// The tracks of a "getAlbum" envelope, in the server's order.
QList<ks::Track> albumTracks(const Json& envelope, const ks::Library& library);

} // namespace app::subsonic
