#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/credit.h"
#include "ks_core/models/library.h"
#include "ks_core/models/lyrics.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/track.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// The mapping of Jellyfin and Emby items to the library's records. Nothing here asks the server or
// touches a backend, so the track mapping can run on a worker with a page. A missing key or null
// leaves its field empty; a present value of the wrong JSON type fails with a JsonFormatError.
namespace app::jellyfin {

using Json = nlohmann::ordered_json;

inline constexpr char trackFieldsJellyfin[] = "Genres,DateCreated,ProductionYear,Path,MediaStreams";
inline constexpr char trackFieldsEmby[] =
    "Genres,DateCreated,ProductionYear,Path,MediaSources,UserDataPlayCount,UserDataLastPlayedDate,Composers";
inline constexpr char albumFields[] = "SortName,Genres,DateCreated,ChildCount,ProductionYear,Overview,Studios";
inline constexpr char artistFields[] = "SortName,Overview";

QString trackFields(bool emby);

// The entries of an array that are objects; anything else gives none.
std::vector<const Json*> objects(const Json& value);
std::vector<const Json*> objectsAt(const Json& object, const char* key);
// A JSON number, or a text that parses as one (blanks around it allowed); else nothing.
std::optional<double> num(const Json& value);
// num cut toward zero.
std::optional<qint64> integer(const Json& value);
// The member, or null when the value is no object or has no such key.
const Json& member(const Json& object, const char* key);
// A text member; nothing when absent or null, a JsonFormatError for another type.
std::optional<QString> textAt(const Json& object, const char* key);
// The item's "Id", which must be a text.
QString idOf(const Json& item);
// An ISO 8601 date and time; nothing for anything else.
std::optional<ks::TimePoint> dateOf(const Json& value);

std::optional<double> ratingOf(const Json& item);
std::optional<QString> thumbOf(const Json& item, bool albumFirst = false);
std::optional<QString> backgroundOf(const Json& item);
std::optional<QString> sortOf(const Json& item);
QList<ks::ArtistRef> artistRefs(const std::vector<const Json*>& albumArtists);
QList<ks::Credit> peopleCredits(const Json& item);
QList<ks::Credit> composerCredits(const Json& item);

ks::Track trackFrom(const Json& item, const ks::Library& library, bool emby);
ks::Album albumFrom(const Json& item, const ks::Library& library);
ks::Artist artistFrom(const Json& item, const ks::Library& library);
ks::Playlist playlistFrom(const Json& item);

// One piece of lyrics as an answer holds it: its text, and its start in ticks of 100 ns when timed.
struct LyricRecord {
    QString text;
    std::optional<double> ticks;
};

// A text value as it stands, any other value as its JSON text, nothing as empty text.
QString lyricText(const Json& value);
// A number, or a text that reads as a real number; else nothing.
std::optional<double> lyricTicks(const Json& value);
// The server's lyrics from its pieces: synced when they hold more than one distinct start, the
// starts moved back by the offset; nothing when no piece has words.
std::optional<ks::Lyrics> lyricsFrom(const QList<LyricRecord>& records, double offsetTicks = 0);

} // namespace app::jellyfin
