// Lyrics: structured lyrics of the OpenSubsonic extension when the server offers it, else the
// older look-up by artist and title.

#include "app/backends/subsonic/subsonic_backend.h"

#include "app/backends/subsonic/subsonic_errors.h"
#include "ks_core/language_codes.h"
#include "ks_core/lyrics/lrc.h"
#include "ks_core/models/json_format_error.h"

#include <QCoroFuture>
#include <QLocale>
#include <QPromise>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace app {

using namespace subsonic;

namespace {

std::optional<double> numeric(const Json& value) {
    if (value.is_number()) return value.get<double>();
    return number(value); // a text that reads as a number
}

// "\r\n" stands first in the pattern so that it counts as one line break and not as two.
QStringList splitLines(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
    return text.split(lineEnd);
}

// One structured-lyrics entry, or nothing when it holds no words.
std::optional<ks::Lyrics> structuredLyrics(const Json& object) {
    const auto rawLines = objects(object, "line");
    const Json& syncedValue = member(object, "synced");
    // The flag is accepted as a boolean, as the number 1 or as the text "true".
    const bool syncedFlag = (syncedValue.is_boolean() && syncedValue.get<bool>()) ||
                            (syncedValue.is_number() && syncedValue.get<double>() == 1) ||
                            (syncedValue.is_string() && syncedValue.get<std::string>() == "true");
    // A list flagged as synced without one readable start time is treated as plain text. As synced
    // it would lose all its lines to the start test below.
    const bool synced = syncedFlag && std::any_of(rawLines.begin(), rawLines.end(), [](const Json* line) {
                            return numeric(member(*line, "start")).has_value();
                        });
    const qint64 offset = std::llround(numeric(member(object, "offset")).value_or(0));

    QList<ks::LyricLine> lines;
    for (const Json* raw : rawLines) {
        QStringList pieces = splitLines(textOf(member(*raw, "value")));
        if (!synced) {
            // A final line break leaves an empty last piece, which is dropped. An entry that is
            // empty as a whole has just one piece and stays, as the blank line between verses.
            if (pieces.size() >= 2 && pieces.last().isEmpty()) pieces.removeLast();
            for (const QString& piece : pieces) lines.append({piece, std::nullopt});
            continue;
        }
        const auto start = numeric(member(*raw, "start"));
        if (!start) continue;
        // A positive offset makes the line come earlier: start 12000 and offset 500 give 11500 ms.
        // The result does not go below zero, so start 200 gives 0 and not -300.
        const qint64 at = std::max<qint64>(0, std::llround(*start) - offset);
        const ks::Duration time = std::chrono::milliseconds(at);
        bool any = false;
        for (const QString& piece : pieces) {
            const QString trimmed = piece.trimmed();
            if (trimmed.isEmpty()) continue;
            lines.append({trimmed, time});
            any = true;
        }
        // A timed line without words stays as an empty line, so its time is not lost.
        if (!any) lines.append({QString(), time});
    }
    // True for an empty list as well, so an entry without lines gives nothing either.
    if (std::all_of(lines.begin(), lines.end(), [](const ks::LyricLine& l) { return l.text.trimmed().isEmpty(); }))
        return std::nullopt;
    // Synced lines all have a start here, as those without one were skipped, so the comparison may
    // dereference it. The stable sort keeps the pieces of one raw line, which share a time, in
    // order. Plain lyrics lose their blank lines at both ends but keep those in between.
    if (synced) {
        std::stable_sort(lines.begin(), lines.end(), [](const ks::LyricLine& a, const ks::LyricLine& b) { return *a.start < *b.start; });
    } else {
        while (!lines.isEmpty() && lines.first().text.trimmed().isEmpty()) lines.removeFirst();
        while (!lines.isEmpty() && lines.last().text.trimmed().isEmpty()) lines.removeLast();
    }
    ks::Lyrics lyrics;
    lyrics.lines = lines;
    lyrics.synced = synced;
    lyrics.source = ks::LyricsSource::server;
    if (const Json& lang = member(object, "lang"); lang.is_string()) lyrics.language = textOf(lang);
    return lyrics;
}

} // namespace

// Finds out which look-up the server offers and uses that one alone. The Subsonic error 70 means
// that there are no lyrics and gives an empty result; other failures go to the caller.
QCoro::Task<std::optional<ks::Lyrics>> SubsonicBackend::lyrics(ks::Track track) {
    try {
        const SourceLife::Token life = life_;
        const bool songLyrics = co_await hasSongLyrics();
        // The backend may be gone after the wait. The token was copied into this frame beforehand,
        // so it can be asked before a member is used again.
        life.ensureAlive();
        if (songLyrics) co_return co_await lyricsById(track);
        co_return co_await lyricsByTitle(track);
    } catch (...) {
        if (!isNotFound(std::current_exception())) throw;
    }
    co_return std::nullopt;
}

// The probe is kept as a future, not as a plain bool, so calls made while it is still running
// share it instead of sending their own.
QFuture<bool> SubsonicBackend::hasSongLyrics() {
    if (songLyricsProbe_) return *songLyricsProbe_;
    return askSongLyrics();
}

QFuture<bool> SubsonicBackend::askSongLyrics() {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const QFuture<bool> future = promise->future();
    // Stored before the coroutine starts, because that runs at once up to its first wait. Stored
    // later, a probe that failed straight away would be kept after its own reset.
    songLyricsProbe_ = future;
    // Tells this probe from a later one: if probe 1 fails after probe 2 has begun, it finds the
    // number 2 and leaves the newer future in place.
    const qint64 generation = ++probeGeneration_;
    // Runs on by itself; a failed probe is forgotten (if it is still the kept one) so that the next
    // lyrics call asks again.
    [](SubsonicBackend* self, std::shared_ptr<QPromise<bool>> promise, qint64 generation) -> QCoro::Task<void> {
        try {
            const bool offered = co_await self->probeSongLyrics();
            promise->addResult(offered);
        } catch (...) {
            promise->setException(std::current_exception());
            if (self->probeGeneration_ == generation) self->songLyricsProbe_.reset();
        }
        promise->finish();
    }(this, promise, generation);
    return future;
}

// Tells whether the server lists the "songLyrics" extension. An error envelope or an unreadable
// answer settles the question as no; failures that may pass are thrown, so that askSongLyrics
// forgets the probe.
QCoro::Task<bool> SubsonicBackend::probeSongLyrics() {
    const QString method = QStringLiteral("getOpenSubsonicExtensions");
    const QUrl address = uri(method);
    try {
        const Json envelope =
            co_await guarded(life_, call(http_, address, method, ParseOn::uiThread, timing_.probeTimeoutMs));
        const Json& extensions = member(envelope, "openSubsonicExtensions");
        if (!extensions.is_array()) co_return false;
        co_return std::any_of(extensions.begin(), extensions.end(), [](const Json& e) {
            return e.is_object() && member(e, "name").is_string() && member(e, "name").get<std::string>() == "songLyrics";
        });
    } catch (const SubsonicException&) {
        co_return false;
    } catch (const SubsonicHttpException& error) {
        const int status = error.status();
        // These statuses may be gone on the next try, so 503 is thrown on, while 404 and 501 count
        // as a lasting no.
        if (status == 408 || status == 429 || (status >= 500 && status != 501)) throw;
        co_return false;
    } catch (const ks::JsonFormatError&) {
        co_return false;
    }
}

QCoro::Task<std::optional<ks::Lyrics>> SubsonicBackend::lyricsByTitle(ks::Track track) {
    const QString artist = track.artistName.trimmed().toLower();
    const QString title = track.title.trimmed().toLower();
    if (artist.isEmpty() || title.isEmpty() || lyricsByTitleRefused_) co_return std::nullopt;
    std::optional<Json> answer;
    const Params params{{QStringLiteral("artist"), track.artistName}, {QStringLiteral("title"), track.title}};
    try {
        answer.emplace(co_await get(QStringLiteral("getLyrics"), params));
    } catch (const SubsonicHttpException& error) {
        if (error.status() != 404 && error.status() != 501) throw;
        // The server lacks the method, so later calls return at the top without sending a request.
        lyricsByTitleRefused_ = true;
    }
    if (!answer) co_return std::nullopt;
    const auto found = objects(*answer, "lyrics");
    if (found.empty()) co_return std::nullopt;
    const Json& entry = *found.front();
    // The answer may be for another song, so artist and title must both match, apart from case and
    // outer blanks.
    if (textOf(member(entry, "artist")).trimmed().toLower() != artist ||
        textOf(member(entry, "title")).trimmed().toLower() != title)
        co_return std::nullopt;
    co_return ks::parseLyrics(textOf(member(entry, "value")), ks::LyricsSource::server);
}

QCoro::Task<std::optional<ks::Lyrics>> SubsonicBackend::lyricsById(ks::Track track) {
    const Params request0{{QStringLiteral("id"), track.id}};
    const Json envelope = co_await get(QStringLiteral("getLyricsBySongId"), request0);
    const auto lists = objects(envelope, "lyricsList");
    if (lists.empty()) co_return std::nullopt;
    QList<ks::Lyrics> candidates;
    for (const Json* entry : objects(*lists.front(), "structuredLyrics"))
        if (auto lyrics = structuredLyrics(*entry)) candidates.append(std::move(*lyrics));
    // One synced candidate removes all plain ones before the language is looked at. Synced lyrics
    // in a foreign language therefore win over plain ones in the user's own.
    if (std::any_of(candidates.begin(), candidates.end(), [](const ks::Lyrics& l) { return l.synced; }))
        candidates.removeIf([](const ks::Lyrics& l) { return !l.synced; });
    // Keeps the language part of the locale name: "de_AT" gives "de".
    const QString system = QLocale::system().name().section(u'_', 0, 0);
    for (const ks::Lyrics& candidate : candidates)
        if (candidate.language && ks::sameLanguage(candidate.language, system)) co_return candidate;
    if (candidates.isEmpty()) co_return std::nullopt;
    // No language matched, so the first entry left in the server's order is used.
    co_return candidates.first();
}

} // namespace app
