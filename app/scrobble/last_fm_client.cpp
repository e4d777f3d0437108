/*
 * Talks to the Last.fm web service: it signs the parameters, sends them and turns the JSON answers
 * into results or ScrobbleError. Each request goes through call, which returns a JSON object or
 * throws, and check then throws for an error code inside that object. Signing in takes three steps
 * in order: token fetches a token, allowPage gives the page for it, and session exchanges the same
 * token for a session key. That key goes into scrobble and nowPlaying.
 */
#include "app/scrobble/last_fm_client.h"

#include "app/core/json_answer.h"
#include "app/scrobble/scrobble_error.h"
#include "ks_core/base/log.h"

#include <QCryptographicHash>

#include <algorithm>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

// Takes a whole number written as a number or as text: 12 and " 12 " both give 12, while 1.5,
// "1.5" and "" give nothing.
std::optional<qint64> lastFmInteger(const Json& value) {
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_string()) {
        bool ok = false;
        const qint64 number = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return number;
    }
    return std::nullopt;
}

// A missing member, one of another type and an empty text all come back as an empty text, so a
// caller that must tell them apart has to look for itself, as session does.
QString lastFmText(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>());
}

// The pointer leads into the given JSON and holds only while that value lives unchanged.
const Json* lastFmObject(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) return nullptr;
    return &*found;
}

std::optional<qint64> lastFmErrorCode(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const auto found = answer.find("error");
    if (found == answer.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<qint64>();
}

// Sorts the service's codes into the kinds of failure that callers tell apart; a code not listed
// counts as refused. session deals with 4, 14 and 15 before it gets here, so 4 means badToken only
// for the other calls.
ScrobbleFailure lastFmFailureOf(qint64 code) {
    switch (code) {
    case 4:
    case 9: return ScrobbleFailure::badToken;
    case 10:
    case 13:
    case 26: return ScrobbleFailure::badKey;
    case 8:
    case 11:
    case 16:
    case 29: return ScrobbleFailure::busy;
    default: return ScrobbleFailure::refused;
    }
}

} // namespace

LastFmClient::LastFmClient(QUrl service, QUrl site, std::function<QString()> userAgent, ks::Clock& clock)
    : service_(std::move(service)), site_(std::move(site)), web_(std::move(userAgent), clock) {}

// The signature is the MD5, in lowercase hex, of all names and values joined without separators in
// name order, followed by the secret. Parameters b=2 and a=1 with the secret "s" give the text
// "a1b2s". The values go in as plain UTF-8, before any form encoding.
QString LastFmClient::sign(const Parameters& parameters, const QString& secret) {
    Parameters included;
    for (const auto& pair : parameters)
        if (pair.first != QStringLiteral("format") && pair.first != QStringLiteral("callback")) included.append(pair);
    // Plain comparison of the names' code units; equal names keep their order.
    std::stable_sort(included.begin(), included.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray text;
    for (const auto& [name, value] : std::as_const(included)) text += name.toUtf8() + value.toUtf8();
    text += secret.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

// Returns quietly when the answer has no whole-number "error". The trim removes the space left
// after the code when there is no message.
void LastFmClient::check(const Json& answer) {
    const std::optional<qint64> code = lastFmErrorCode(answer);
    if (!code) return;
    const QString text = (QString::number(*code) + QLatin1Char(' ') + lastFmText(answer, "message")).trimmed();
    throw ScrobbleError(lastFmFailureOf(*code), text);
}

// With an index the names get a suffix, such as "artist[0]", and the start time is added; without
// one they stay plain and no time is sent. Absent details are left out instead of being sent
// empty. Times are cut to whole seconds: a start of 61,999 ms becomes 61.
LastFmClient::Parameters LastFmClient::trackParameters(const Listen& listen, std::optional<int> index) {
    const QString suffix = index ? QStringLiteral("[%1]").arg(*index) : QString();
    const auto named = [&suffix](const char* name) { return QString::fromLatin1(name) + suffix; };
    Parameters parameters{{named("artist"), listen.artist}, {named("track"), listen.title}};
    if (index) parameters.append({named("timestamp"), QString::number(listen.startMs / 1000)});
    if (listen.album) parameters.append({named("album"), *listen.album});
    if (listen.albumArtist) parameters.append({named("albumArtist"), *listen.albumArtist});
    if (listen.trackNumber) parameters.append({named("trackNumber"), QString::number(*listen.trackNumber)});
    if (listen.duration)
        parameters.append({named("duration"), QString::number(std::chrono::duration_cast<std::chrono::seconds>(*listen.duration).count())});
    return parameters;
}

QCoro::Task<Json> LastFmClient::call(LastFmKey key, Parameters parameters, bool post) {
    parameters.append({QStringLiteral("api_key"), key.apiKey});
    // The order matters: api_key is part of the signed text, so it is added before, while the
    // signature cannot cover itself. format comes after, and sign would skip it anyway.
    parameters.append({QStringLiteral("api_sig"), sign(parameters, key.secret)});
    parameters.append({QStringLiteral("format"), QStringLiteral("json")});
    const QUrl address = ScrobbleWeb::under(service_, QStringLiteral("/2.0/"));
    ScrobbleAnswer answer;
    if (post) {
        QCoro::Task<ScrobbleAnswer> sending =
            web_.post(address, "application/x-www-form-urlencoded; charset=utf-8", ScrobbleWeb::formOf(parameters));
        answer = co_await std::move(sending);
    } else {
        QUrl withQuery = address;
        // Strict mode takes the text from formOf as finished; tolerant mode would try to correct
        // it.
        withQuery.setQuery(QString::fromLatin1(ScrobbleWeb::formOf(parameters)), QUrl::StrictMode);
        QCoro::Task<ScrobbleAnswer> sending = web_.get(withQuery);
        answer = co_await std::move(sending);
    }
    Json decoded;
    try {
        decoded = JsonAnswer::parseUtf8(answer.body);
    } catch (const std::exception&) {
        // Broken JSON is made null, so it meets the same test as valid JSON that is not an object.
        decoded = Json();
    }
    // An HTML page sent with status 502 ends here as "answered 502". The status is not tested
    // otherwise: an object is returned even with an HTTP error, so that callers can read the code
    // in it.
    if (!decoded.is_object()) throw ScrobbleError(ScrobbleFailure::busy, QStringLiteral("answered %1").arg(answer.status));
    co_return decoded;
}

QCoro::Task<void> LastFmClient::scrobble(LastFmKey key, QString sessionKey, QList<Listen> listens) {
    Parameters parameters{{QStringLiteral("method"), QStringLiteral("track.scrobble")}, {QStringLiteral("sk"), sessionKey}};
    // Only the first mostPerBatch listens are sent; a caller with more has to pass the others in a
    // further call.
    const int count = int(std::min<qsizetype>(listens.size(), mostPerBatch));
    for (int i = 0; i < count; ++i) parameters.append(trackParameters(listens[i], i));
    QCoro::Task<Json> calling = call(std::move(key), std::move(parameters), true);
    const Json answer = co_await std::move(calling);
    check(answer);
    // Scrobbles the service ignored do not fail the call; they are only logged, as in "ignored 1
    // of 3". An answer without these members passes as a success.
    if (const Json* scrobbles = lastFmObject(answer, "scrobbles")) {
        if (const Json* attributes = lastFmObject(*scrobbles, "@attr")) {
            const auto ignored = attributes->find("ignored");
            if (ignored != attributes->end()) {
                const std::optional<qint64> number = lastFmInteger(*ignored);
                if (number && *number > 0)
                    ks::debugLog(QStringLiteral("Last.fm ignored %1 of %2 scrobbles").arg(*number).arg(count));
            }
        }
    }
}

QCoro::Task<void> LastFmClient::nowPlaying(LastFmKey key, QString sessionKey, Listen listen) {
    Parameters parameters{{QStringLiteral("method"), QStringLiteral("track.updateNowPlaying")},
                          {QStringLiteral("sk"), sessionKey}};
    // No index is given, so the names stay plain and no timestamp goes out.
    parameters.append(trackParameters(listen));
    QCoro::Task<Json> calling = call(std::move(key), std::move(parameters), true);
    const Json answer = co_await std::move(calling);
    check(answer);
}

QCoro::Task<QString> LastFmClient::token(LastFmKey key) {
    QCoro::Task<Json> calling = call(std::move(key), {{QStringLiteral("method"), QStringLiteral("auth.getToken")}});
    const Json answer = co_await std::move(calling);
    check(answer);
    const QString token = lastFmText(answer, "token");
    // A missing token and an empty one are treated alike, as a service that should be asked again
    // later.
    if (token.isEmpty()) throw ScrobbleError(ScrobbleFailure::busy, QStringLiteral("no token"));
    co_return token;
}

QCoro::Task<std::optional<LastFmSession>> LastFmClient::session(LastFmKey key, QString token) {
    QCoro::Task<Json> calling = call(std::move(key), {{QStringLiteral("method"), QStringLiteral("auth.getSession")},
                                                      {QStringLiteral("token"), token}});
    const Json answer = co_await std::move(calling);
    const std::optional<qint64> code = lastFmErrorCode(answer);
    // These codes must be handled before check, which would throw refused for 14 and 15 and
    // badToken for 4. Code 14 is an empty result, not an error. An answer without a code equals
    // none of them and goes on.
    if (code == 14) co_return std::nullopt;
    if (code == 4 || code == 15) {
        const QString text = (QString::number(*code) + QLatin1Char(' ') + lastFmText(answer, "message")).trimmed();
        throw ScrobbleError(ScrobbleFailure::expired, text);
    }
    check(answer);
    const Json* session = lastFmObject(answer, "session");
    // contains comes first because reading a missing key with [] from a const JSON value is
    // undefined. The types are tested here since lastFmText would turn a wrong one into an empty
    // text.
    const bool whole = session && session->contains("name") && (*session)["name"].is_string() &&
                       session->contains("key") && (*session)["key"].is_string();
    if (!whole) throw ScrobbleError(ScrobbleFailure::busy, QStringLiteral("no session"));
    co_return LastFmSession{lastFmText(*session, "key"), lastFmText(*session, "name")};
}

// Only builds the address and sends nothing. The token must be the one later given to session.
QUrl LastFmClient::allowPage(const QString& apiKey, const QString& token) const {
    QUrl page = ScrobbleWeb::under(site_, QStringLiteral("/api/auth/"));
    page.setQuery(QString::fromLatin1(ScrobbleWeb::formOf({{QStringLiteral("api_key"), apiKey}, {QStringLiteral("token"), token}})),
                  QUrl::StrictMode);
    return page;
}

QUrl LastFmClient::apiAccountPage() const { return ScrobbleWeb::under(site_, QStringLiteral("/api/account/create")); }

} // namespace app
