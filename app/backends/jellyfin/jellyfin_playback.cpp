/*
 * Reports playback to the server, stores and finds the place in an audiobook, and fetches lyrics.
 * reportPlayback runs one session at a time through reportedTrack_ and playSessionId_: the first
 * report of a track opens it, later ones update it and a stop closes it. bookTracks_ links the two
 * halves: keepBookPlace and bookPlace fill it, and holdPosition then writes places only for tracks
 * in it. Both lyrics paths reduce their answers to LyricRecord pieces and leave timing and
 * clean-up to lyricsFrom.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"

#include "ks_core/language_codes.h"

#include <QDateTime>
#include <QLocale>

// What follows playback on a Jellyfin or Emby source: the session reports, the listening places
// of audiobooks, and the lyrics (Jellyfin's own lyrics call, Emby's subtitle streams).
namespace app {

namespace {

using Json = nlohmann::ordered_json;
using jellyfin::member;
using jellyfin::Query;

constexpr int placeBatchSize = 100;

// One unit of ks::Duration is ten ticks of 100 ns, so a position of 1.5 s, or 1,500,000 units,
// becomes 15,000,000 ticks.
qint64 ticksOf(ks::Duration position) { return position.count() * 10; }

std::optional<QString> textOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

// Arguments are taken by value because the coroutine still uses them after it was suspended, when
// the caller's objects may be gone.
QCoro::Task<void> JellyfinBackend::reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) {
    const std::string itemId = track.id.toStdString();
    if (state == ks::PlaybackState::stopped) {
        // A stop for a track other than the reported one is ignored. This keeps a late stop of the
        // previous track from closing the session of the next.
        if (reportedTrack_ != track.id) co_return;
        // Cleared first: a stop that fails leaves no session behind.
        const QString session = playSessionId_;
        reportedTrack_.reset();
        playSessionId_.clear();
        const Json body{{"ItemId", itemId}, {"PositionTicks", ticksOf(position)}, {"PlaySessionId", session.toStdString()}};
        co_await send("POST", QStringLiteral("Sessions/Playing/Stopped"), body);
        // The place is written after the stop report has completed, so the explicit position is
        // the later of the two writes.
        co_await holdPosition(track, position);
        co_return;
    }
    const bool paused = state == ks::PlaybackState::paused;
    if (reportedTrack_ == track.id) {
        const Json body{{"ItemId", itemId},
                        {"PositionTicks", ticksOf(position)},
                        {"PlaySessionId", playSessionId_.toStdString()},
                        {"IsPaused", paused},
                        {"EventName", paused ? "pause" : "timeupdate"}};
        co_await send("POST", QStringLiteral("Sessions/Playing/Progress"), body);
        // Only pauses and stops write the book place; ordinary progress reports do not add a
        // second request.
        if (paused) co_await holdPosition(track, position);
        co_return;
    }
    // Set before the request is awaited, so a report that arrives meanwhile is sent as progress of
    // this session and does not open another.
    reportedTrack_ = track.id;
    playSessionId_.clear();
    // The session id is 16 random hex digits; bounded(16) gives 0 to 15, which matches the digit
    // table.
    for (int i = 0; i < 16; ++i) playSessionId_.append(QChar::fromLatin1("0123456789abcdef"[random_.bounded(16)]));
    const Json body{{"ItemId", itemId},
                    {"PositionTicks", ticksOf(position)},
                    {"PlaySessionId", playSessionId_.toStdString()},
                    {"IsPaused", paused},
                    {"CanSeek", true},
                    {"PlayMethod", "DirectPlay"}};
    co_await send("POST", QStringLiteral("Sessions/Playing"), body);
}

// Writes the place of a track only if it belongs to the current book. Position zero is left out,
// so a stop right at the start does not overwrite an earlier place.
QCoro::Task<void> JellyfinBackend::holdPosition(ks::Track track, ks::Duration position) {
    // Emby keeps its places from the session reports alone.
    if (emby() || !bookTracks_.contains(track.id) || position <= ks::Duration::zero()) co_return;
    // At or past the end there is no place to return to. A duration of zero means it is unknown,
    // and the check is skipped.
    if (track.duration > ks::Duration::zero() && position >= track.duration) co_return;
    co_await writePosition(track.id, position);
}

QCoro::Task<void> JellyfinBackend::writePosition(QString trackId, ks::Duration position) {
    // bookPlace picks the track with the latest LastPlayedDate, so each written place needs a
    // current time. It is given in UTC, with milliseconds to tell close writes apart.
    const QString now = QDateTime::fromMSecsSinceEpoch(clock_.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
    const Json body{{"PlaybackPositionTicks", ticksOf(position)}, {"LastPlayedDate", now.toStdString()}};
    co_await send("POST", QStringLiteral("UserItems/") + jellyfin::segment(trackId) + QStringLiteral("/UserData"), body,
                  userParam());
}

QCoro::Task<void> JellyfinBackend::keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) {
    // The set is replaced before the early return, so it describes the new book even when the
    // index is out of range and no place is written.
    bookTracks_.clear();
    for (const ks::Track& t : bookTracks) bookTracks_.insert(t.id);
    if (emby() || index < 0 || index >= bookTracks.size()) co_return;
    co_await writePosition(bookTracks[index].id, position);
}

// Finds the track of the book that was played last and the position in it. Gives nothing when no
// track has a play date.
QCoro::Task<std::optional<ks::RemotePlace>> JellyfinBackend::bookPlace(QList<ks::Track> bookTracks) {
    QStringList ids;
    bookTracks_.clear();
    for (const ks::Track& t : bookTracks) {
        ids.append(t.id);
        bookTracks_.insert(t.id);
    }
    std::optional<ks::RemotePlace> best;
    // Ids are asked for in batches to limit the length of each request: 250 tracks take three,
    // with 100, 100 and 50 ids. mid shortens the last one by itself.
    for (qsizetype start = 0; start < ids.size(); start += placeBatchSize) {
        const Query query{{QStringLiteral("UserId"), userId_},
                          {QStringLiteral("Ids"), ids.mid(start, placeBatchSize).join(u',')},
                          {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
                          {QStringLiteral("Recursive"), QStringLiteral("true")},
                          {QStringLiteral("EnableImages"), QStringLiteral("false")},
                          {QStringLiteral("Fields"), QStringLiteral("UserDataLastPlayedDate")}};
        const Json answer = co_await get(QStringLiteral("Items"), query);
        for (const Json* object : jellyfin::objectsAt(answer, "Items")) {
            const Json& data = member(*object, "UserData");
            if (!data.is_object()) continue;
            const std::optional<ks::TimePoint> at = jellyfin::dateOf(member(data, "LastPlayedDate"));
            if (!at) continue;
            const Json& id = member(*object, "Id");
            // The index is looked up in the whole book, not in the batch, because the returned
            // place counts from the book's first track. Answer order therefore does not matter.
            const qsizetype index = ids.indexOf(id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString::fromStdString(id.dump()));
            if (index < 0) continue;
            // Only a strictly later date replaces the best so far; on equal dates the one met
            // first stays. The stored date is always set, since undated entries were skipped
            // above.
            if (best && *best->at >= *at) continue;
            // Without a stored position, the place is the start of that track.
            const qint64 ticks = jellyfin::integer(member(data, "PlaybackPositionTicks")).value_or(0);
            best = ks::RemotePlace{index, ks::Duration(ticks / 10), at};
        }
    }
    co_return best;
}

QCoro::Task<std::optional<ks::Lyrics>> JellyfinBackend::lyrics(ks::Track track) {
    if (emby()) co_return co_await embyLyrics(track.id);
    co_return co_await jellyfinLyrics(track.id);
}

QCoro::Task<std::optional<ks::Lyrics>> JellyfinBackend::jellyfinLyrics(QString trackId) {
    Json answer;
    try {
        answer = co_await get(QStringLiteral("Audio/") + jellyfin::segment(trackId) + QStringLiteral("/Lyrics"));
    } catch (const JellyfinHttpException& failure) {
        // Only 404 is read as an answer; any other failure goes on to the caller, so an
        // unreachable server is not mistaken for a track without lyrics.
        if (failure.status() != 404) throw;
        answer = nullptr; // the track has no lyrics
    }
    if (answer.is_null()) co_return std::nullopt;
    // A missing Metadata object or offset counts as 0. The offset is in ticks, like the line
    // starts, and lyricsFrom subtracts it.
    const double offset = jellyfin::num(member(member(answer, "Metadata"), "Offset")).value_or(0);
    QList<jellyfin::LyricRecord> records;
    for (const Json* line : jellyfin::objectsAt(answer, "Lyrics"))
        records.append({jellyfin::lyricText(member(*line, "Text")), jellyfin::lyricTicks(member(*line, "Start"))});
    co_return jellyfin::lyricsFrom(records, offset);
}

// Emby's lyrics are found in two steps: the item names its text streams, then the chosen one is
// fetched as timed events. The pointers to streams refer into the item, which stays alive in the
// coroutine until the end.
QCoro::Task<std::optional<ks::Lyrics>> JellyfinBackend::embyLyrics(QString trackId) {
    const Json track = co_await item(trackId);
    const std::vector<const Json*> sources = jellyfin::objectsAt(track, "MediaSources");
    if (sources.empty()) co_return std::nullopt;
    const Json& source = *sources.front();
    std::vector<const Json*> streams = jellyfin::objectsAt(source, "MediaStreams");
    // Streams listed on the item itself stand in when the first source has none.
    if (streams.empty()) streams = jellyfin::objectsAt(track, "MediaStreams");
    std::vector<const Json*> candidates;
    for (const Json* stream : streams) {
        const std::optional<QString> type = textOf(member(*stream, "Type"));
        if (type == QStringLiteral("Subtitle") || type == QStringLiteral("Lyric")) candidates.push_back(stream);
    }
    if (candidates.empty()) co_return std::nullopt;

    // A set language wins; otherwise the system locale gives it, with "de_DE" cut to "de".
    const QString wanted = language_.value_or(QLocale::system().name().section(u'_', 0, 0));
    // The first stream is the default, so lyrics in another language are still shown when none
    // matches.
    const Json* chosen = candidates.front();
    for (const Json* candidate : candidates) {
        if (ks::sameLanguage(textOf(member(*candidate, "Language")), wanted)) {
            chosen = candidate;
            break;
        }
    }
    const QString sourceId = jellyfin::lyricText(member(source, "Id"));
    const QString index = jellyfin::lyricText(member(*chosen, "Index"));
    const std::optional<QString> language = textOf(member(*chosen, "Language"));
    // The three parts are filled in by one arg call, so a percent sign followed by a digit in an
    // id is not taken for a placeholder.
    const Json events = co_await get(QStringLiteral("Items/%1/%2/Subtitles/%3/Stream.js")
                                         .arg(jellyfin::segment(trackId), jellyfin::segment(sourceId), jellyfin::segment(index)));
    QList<jellyfin::LyricRecord> records;
    for (const Json* event : jellyfin::objectsAt(events, "TrackEvents"))
        records.append({jellyfin::lyricText(member(*event, "Text")), jellyfin::lyricTicks(member(*event, "StartPositionTicks"))});
    std::optional<ks::Lyrics> lyrics = jellyfin::lyricsFrom(records);
    // The language is that of the stream actually chosen, which may differ from the wanted one.
    if (lyrics && language) lyrics->language = language;
    co_return lyrics;
}

} // namespace app
