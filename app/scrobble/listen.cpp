/*
 * Makes plays out of tracks and carries them to and from the JSON text of the stored queues.
 * Listen::of() cleans the track's texts and refuses a play without artist or title. toJson() and
 * fromJson() must agree on key names and types, with an absent key standing for an absent value.
 * listText() and readList() apply them to whole lists, and reading drops a misfit object but stops
 * at an element of another kind.
 */
#include "app/scrobble/listen.h"

#include "app/core/json_answer.h"
#include "app/core/unreadable_answer.h"

#include <chrono>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

// Text of nothing but white space counts as absent, so optional fields hold either real text or
// none.
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::string listenUtf8(const QString& text) { return text.toStdString(); }

// A member of the stored object, or none when it is absent.
const Json* storedMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

std::optional<Listen> Listen::of(const ks::Track& track, qint64 startMs) {
    const std::optional<QString> artist = trimmedOrNone(track.artistName);
    const std::optional<QString> title = trimmedOrNone(track.title);
    if (!artist || !title) return std::nullopt;
    Listen listen;
    listen.artist = *artist;
    listen.title = *title;
    listen.album = trimmedOrNone(track.albumTitle);
    // The album artist is looked at only when an album was kept, which upholds the rule on the
    // field.
    if (listen.album) listen.albumArtist = trimmedOrNone(track.albumArtist.value_or(QString()));
    listen.startMs = startMs;
    // A zero or negative duration is taken as unknown; stored as it is, it would make isShort()
    // true.
    if (track.duration > ks::Duration::zero()) listen.duration = track.duration;
    listen.trackNumber = track.index;
    return listen;
}

// Exactly 30 seconds is short and 31 is not. An unknown duration is not short, so such plays are
// still taken.
bool Listen::isShort() const { return duration && *duration <= std::chrono::seconds(30); }

Json Listen::toJson() const {
    Json object = Json::object();
    object["artist"] = listenUtf8(artist);
    object["title"] = listenUtf8(title);
    if (album) object["album"] = listenUtf8(*album);
    if (albumArtist) object["albumArtist"] = listenUtf8(*albumArtist);
    object["at"] = startMs;
    if (duration) object["ms"] = ks::wholeMilliseconds(*duration);
    if (trackNumber) object["n"] = *trackNumber;
    return object;
}

std::optional<Listen> Listen::fromJson(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    const Json* artist = storedMember(object, "artist");
    const Json* title = storedMember(object, "title");
    const Json* at = storedMember(object, "at");
    // Both signed and unsigned integers pass is_number_integer(); 1.5 or a number in quotes does
    // not.
    if (!artist || !artist->is_string() || !title || !title->is_string() || !at || !at->is_number_integer())
        return std::nullopt;
    const Json* album = storedMember(object, "album");
    const Json* albumArtist = storedMember(object, "albumArtist");
    const Json* ms = storedMember(object, "ms");
    const Json* n = storedMember(object, "n");
    // An optional key may be absent, but one that is present with the wrong type, null included,
    // refuses the whole play rather than just that field.
    if ((album && !album->is_string()) || (albumArtist && !albumArtist->is_string()) ||
        (ms && !ms->is_number_integer()) || (n && !n->is_number_integer()))
        return std::nullopt;
    // Integers beyond what the fields hold do not fit either.
    if ((at->is_number_unsigned() && at->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) ||
        (ms && ms->is_number_unsigned() && ms->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) ||
        (n && n->is_number_unsigned() && n->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        return std::nullopt;
    Listen listen;
    listen.artist = QString::fromStdString(artist->get<std::string>());
    listen.title = QString::fromStdString(title->get<std::string>());
    if (album) listen.album = QString::fromStdString(album->get<std::string>());
    if (albumArtist) listen.albumArtist = QString::fromStdString(albumArtist->get<std::string>());
    // The range test above keeps this conversion from wrapping: 9223372036854775808, one past the
    // largest qint64, would otherwise become a negative time.
    listen.startMs = at->get<qint64>();
    if (ms) {
        listen.duration = ks::durationFromMs(ms->get<qint64>());
        // A count of milliseconds that gives no duration refuses the play instead of storing it as
        // unknown.
        if (!listen.duration) return std::nullopt;
    }
    if (n) listen.trackNumber = n->get<qint64>();
    return listen;
}

std::string Listen::listText(const QList<Listen>& listens) {
    Json array = Json::array();
    // The JSON type has no reserve() of its own, so the array inside it is reached through a
    // pointer.
    array.get_ptr<Json::array_t*>()->reserve(std::size_t(listens.size()));
    for (const Listen& listen : listens) array.push_back(listen.toJson());
    return array.dump();
}

Listen::ReadList Listen::readList(const QByteArray& text) {
    ReadList read;
    Json parsed;
    try {
        parsed = JsonAnswer::parseUtf8(text);
    } catch (const UnreadableAnswer& failure) {
        read.failure = QStringLiteral("the text is not JSON (%1)").arg(failure.reason());
        return read;
    }
    if (!parsed.is_array()) {
        read.failure = QStringLiteral("the text is not a JSON array");
        return read;
    }
    read.listens.reserve(qsizetype(parsed.size()));
    // Given a good play, {}, 3 and another good play, this returns the first play and the failure
    // "element 2 is not an object". The {} is skipped without a failure but still counts in the
    // index, and the last play is not reached.
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const Json& element = parsed[i];
        if (!element.is_object()) {
            read.failure = QStringLiteral("element %1 is not an object").arg(i);
            return read;
        }
        if (std::optional<Listen> listen = fromJson(element)) read.listens.append(std::move(*listen));
    }
    return read;
}

} // namespace app
