/*
 * Sends plays to ListenBrainz and looks up whose token it has been given. submit() and
 * playingNow() build the JSON body and share post(), while userOf() makes its own request. Both
 * routes pass the token through personal() before anything is sent, then go through send(), so one
 * limiter spaces all requests of a client. Answers are judged by status, and failureOf() turns the
 * unsuccessful ones into the error that tells callers whether the token, the content or the moment
 * was at fault.
 */
#include "app/scrobble/listen_brainz_client.h"

#include "app/core/json_answer.h"
#include "app/scrobble/scrobble_error.h"

#include <algorithm>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

std::string payloadText(const QString& text) { return text.toStdString(); }

// The "error" text of an answer's JSON object, when it has one.
std::optional<QString> listenBrainzErrorText(const QByteArray& body) {
    Json decoded;
    try {
        decoded = JsonAnswer::parseUtf8(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!decoded.is_object()) return std::nullopt;
    const auto found = decoded.find("error");
    if (found == decoded.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// A header's whole number of seconds, when it is one.
std::optional<qint64> headerSeconds(const ScrobbleAnswer& answer, const QByteArray& name) {
    const auto found = answer.headers.constFind(name);
    if (found == answer.headers.constEnd()) return std::nullopt;
    bool isNumber = false;
    const qint64 seconds = QString::fromLatin1(*found).trimmed().toLongLong(&isNumber);
    if (!isNumber || seconds < 0) return std::nullopt;
    return seconds;
}

} // namespace

// The web member is given the user agent from settings_, not from the parameter, which has been
// moved from by then. This relies on settings_ being declared before web_.
ListenBrainzClient::ListenBrainzClient(Settings settings, ks::Clock& clock)
    : settings_(std::move(settings)), limiter_(gapMs, clock), web_(settings_.userAgent, clock) {
    // personal() compares trimmed tokens, so this side of the comparison has to be trimmed too.
    settings_.suggestionToken = settings_.suggestionToken.trimmed();
}

Json ListenBrainzClient::listenBrainzPayload(const Listen& listen, bool playingNow, const QString& version) {
    Json info = Json::object();
    info["media_player"] = "Kestrand";
    info["submission_client"] = "Kestrand";
    if (!version.isEmpty()) {
        info["media_player_version"] = payloadText(version);
        info["submission_client_version"] = payloadText(version);
    }
    if (listen.duration) info["duration_ms"] = ks::wholeMilliseconds(*listen.duration);
    if (listen.trackNumber) info["tracknumber"] = *listen.trackNumber;
    Json metadata = Json::object();
    metadata["artist_name"] = payloadText(listen.artist);
    metadata["track_name"] = payloadText(listen.title);
    if (listen.album) metadata["release_name"] = payloadText(*listen.album);
    metadata["additional_info"] = std::move(info);
    Json object = Json::object();
    // The service counts in whole seconds, so 1700000000999 ms is sent as 1700000000.
    if (!playingNow) object["listened_at"] = listen.startMs / 1000;
    object["track_metadata"] = std::move(metadata);
    return object;
}

// Statuses 400 and 413 blame the content, 401 and 403 the token. Whatever is left, such as 429 or
// 503, counts as busy.
ScrobbleError ListenBrainzClient::failureOf(const ScrobbleAnswer& answer) {
    const std::optional<QString> text = listenBrainzErrorText(answer.body);
    const QString answered = QStringLiteral("answered %1").arg(answer.status);
    switch (answer.status) {
    case 400:
    case 413: return ScrobbleError(ScrobbleFailure::refused, text.value_or(answered));
    case 401:
    case 403: return ScrobbleError(ScrobbleFailure::badToken, text);
    default: break;
    }
    std::optional<qint64> seconds = headerSeconds(answer, "x-ratelimit-reset-in");
    // The second header is also tried when the first is present but unreadable.
    if (!seconds) seconds = headerSeconds(answer, "retry-after");
    std::optional<qint64> delayMs;
    // Capping before the multiplication keeps it from overflowing: 12 seconds become 12000 ms, and
    // a huge value ends just below the largest qint64. Without a usable header no delay is given.
    if (seconds) delayMs = std::min<qint64>(*seconds, INT64_MAX / 1000) * 1000;
    return ScrobbleError(ScrobbleFailure::busy, answered, delayMs);
}

// A blank token, or the one meant for suggestions, throws here, so neither gets as far as a
// request.
QString ListenBrainzClient::personal(const QString& token) const {
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty() || (!settings_.suggestionToken.isEmpty() && trimmed == settings_.suggestionToken))
        throw ScrobbleError(ScrobbleFailure::badToken);
    return trimmed;
}

ScrobbleWeb::Headers ListenBrainzClient::headers(const QString& token) const {
    return {{"Authorization", QByteArray("Token ") + token.toUtf8()}};
}

// Takes a function rather than a running task, because a QCoro task starts as soon as it is
// created; this way the request begins when the limiter calls for it.
QCoro::Task<ScrobbleAnswer> ListenBrainzClient::send(std::function<QCoro::Task<ScrobbleAnswer>()> request) {
    QCoro::Task<ScrobbleAnswer> running = limiter_.run<ScrobbleAnswer>(std::move(request));
    co_return co_await std::move(running);
}

QCoro::Task<void> ListenBrainzClient::post(QString token, Json body) {
    const QString own = personal(token);
    const QUrl address = ScrobbleWeb::under(settings_.api, QStringLiteral("/1/submit-listens"));
    const QByteArray text = QByteArray::fromStdString(body.dump());
    // Address, text and token are captured by value, since the limiter may call this later. The
    // captured this is why the client must outlive its calls.
    std::function<QCoro::Task<ScrobbleAnswer>()> request = [this, address, text, own] {
        return web_.post(address, "application/json", text, headers(own));
    };
    QCoro::Task<ScrobbleAnswer> sending = send(std::move(request));
    const ScrobbleAnswer answer = co_await std::move(sending);
    // Success is 200 alone; other statuses in the 2xx range also go to failureOf().
    if (answer.status != 200) throw failureOf(answer);
}

QCoro::Task<void> ListenBrainzClient::submit(QString token, QList<Listen> listens) {
    const QString version = settings_.version ? settings_.version() : QString();
    Json payload = Json::array();
    // Listens past the first 100 are not sent, and nothing reports it: of 130, the last 30 stay
    // out. Callers must cut their batches to mostPerBatch.
    const qsizetype count = std::min<qsizetype>(listens.size(), mostPerBatch);
    for (qsizetype i = 0; i < count; ++i) payload.push_back(listenBrainzPayload(listens[i], false, version));
    Json body = Json::object();
    // The API takes exactly one listen as "single" and several as "import".
    body["listen_type"] = count == 1 ? "single" : "import";
    body["payload"] = std::move(payload);
    QCoro::Task<void> posting = post(std::move(token), std::move(body));
    co_await std::move(posting);
}

QCoro::Task<void> ListenBrainzClient::playingNow(QString token, Listen listen) {
    Json payload = Json::array();
    // One listen without a start time, as this listen type requires.
    payload.push_back(listenBrainzPayload(listen, true, settings_.version ? settings_.version() : QString()));
    Json body = Json::object();
    body["listen_type"] = "playing_now";
    body["payload"] = std::move(payload);
    QCoro::Task<void> posting = post(std::move(token), std::move(body));
    co_await std::move(posting);
}

QCoro::Task<QString> ListenBrainzClient::userOf(QString token) {
    const QString own = personal(token);
    const QUrl address = ScrobbleWeb::under(settings_.api, QStringLiteral("/1/validate-token"));
    std::function<QCoro::Task<ScrobbleAnswer>()> request = [this, address, own] {
        return web_.get(address, headers(own));
    };
    QCoro::Task<ScrobbleAnswer> sending = send(std::move(request));
    const ScrobbleAnswer answer = co_await std::move(sending);
    // A 200 does not prove the token good: the body must also say "valid": true and carry a user
    // name as text. Unreadable JSON leaves decoded null, which fails the object test and falls
    // through to the bad token below.
    if (answer.status == 200) {
        Json decoded;
        try {
            decoded = JsonAnswer::parseUtf8(answer.body);
        } catch (const std::exception&) {
        }
        if (decoded.is_object()) {
            const auto valid = decoded.find("valid");
            const auto name = decoded.find("user_name");
            if (valid != decoded.end() && valid->is_boolean() && valid->get<bool>() && name != decoded.end() &&
                name->is_string())
                co_return QString::fromStdString(name->get<std::string>());
        }
    }
    // A 400 means a bad token here, whereas failureOf() would report refused content. What
    // remains, such as 503, goes there and comes out as busy.
    if (answer.status == 200 || answer.status == 400 || answer.status == 401) throw ScrobbleError(ScrobbleFailure::badToken);
    throw failureOf(answer);
}

QUrl ListenBrainzClient::settingsPage() const { return ScrobbleWeb::under(settings_.site, QStringLiteral("/settings/")); }

} // namespace app
