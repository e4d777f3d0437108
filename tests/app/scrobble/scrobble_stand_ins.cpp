/*
 * Answers the requests of a scrobbler under test the way the two services would, over a local HTTP
 * server each. A request passes checks of its form, then of its credentials, and then meets any
 * failure a test has lined up before it gets the ordinary answer. Some departures from the form
 * are only noted in problems while the request goes on, so a test has to look at that list too.
 * What arrived or was accepted is kept in public lists for the test to read. The last part
 * supplies a secret store that notes its writes and an environment without a session bus.
 */
#include "tests/app/scrobble/scrobble_stand_ins.h"

#include "platform/linux/desktop_secret_store.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace kstest {
namespace {

using Json = nlohmann::json;

// The pairs of an "application/x-www-form-urlencoded" text, "+" read as a blank.
LastFmStandIn::Parameters formPairs(const QByteArray& text) {
    LastFmStandIn::Parameters pairs;
    for (const QByteArray& part : text.split('&')) {
        // Skips the empty pieces that a leading, trailing or doubled "&" leaves, and so gives no
        // pairs for an empty text.
        if (part.isEmpty()) continue;
        const qsizetype equals = part.indexOf('=');
        // A piece without "=" is a name with an empty value. Only the first "=" separates, so a
        // value may hold more of them.
        QByteArray name = equals < 0 ? part : part.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : part.mid(equals + 1);
        // This must come before the percent decoding: "a%2Bb+c" then gives "a+b c", whereas the
        // other order would turn the real plus into a blank as well.
        name.replace('+', ' ');
        value.replace('+', ' ');
        pairs.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return pairs;
}

// The first pair of that name wins. A missing name gives a null string, so a request without its
// key, signature or session fails the comparison just as one with a wrong value does.
QString valueIn(const LastFmStandIn::Parameters& pairs, const QString& name) {
    for (const auto& [key, value] : pairs)
        if (key == name) return value;
    return {};
}

bool holds(const LastFmStandIn::Parameters& pairs, const QString& name) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == name; });
}

// The error code travels in the JSON body; the HTTP status is 503 for codes 11 and 16 and 400 for
// the rest.
TestHttpServer::Reply lastFmError(int code, const char* message) {
    Json body = {{"error", code}, {"message", message}};
    return TestHttpServer::Reply::json(QByteArray::fromStdString(body.dump()), code == 11 || code == 16 ? 503 : 400);
}

} // namespace

// ---- Last.fm

LastFmStandIn::LastFmStandIn() {
    // One route takes every HTTP method, so that a call made with the wrong one reaches answer(),
    // which notes it.
    server.route("*", QStringLiteral("/2.0/"), [this](const TestHttpServer::Request& request) { return answer(request); });
}

void LastFmStandIn::failNext(const QString& method, int code, int times) {
    // Codes are added at the end, so several calls line up: failNext(m, 11, 2) followed by
    // failNext(m, 9) makes m answer 11, 11, 9.
    for (int i = 0; i < times; ++i) errors_[method].push_back(code);
}

// Leaves out three parameters, sorts the others, joins every name and value without separators,
// adds the secret and takes the MD5 as lower-case hex. With b=2, a=1 and the secret "s", the
// hashed text is "a1b2s".
QString LastFmStandIn::signatureOf(const Parameters& parameters, const QString& secret) {
    QList<std::pair<QString, QString>> signedPairs;
    for (const auto& pair : parameters)
        if (pair.first != QLatin1String("format") && pair.first != QLatin1String("callback") &&
            pair.first != QLatin1String("api_sig"))
            signedPairs.append(pair);
    // The order is by character, not by number: "track[10]" comes before "track[1]", because "0"
    // sorts before "]". A signer that orders the indexes as numbers would not match from ten plays
    // up.
    std::sort(signedPairs.begin(), signedPairs.end());
    QByteArray text;
    for (const auto& [name, value] : signedPairs) text += name.toUtf8() + value.toUtf8();
    text += secret.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

// Covers accepted batches only, because answer() stores a batch after its last check.
QList<QStringList> LastFmStandIn::batchTitles() const {
    QList<QStringList> titles;
    for (const auto& batch : batches) {
        QStringList list;
        for (const auto& play : batch) list.append(play.value(QStringLiteral("track")));
        titles.append(list);
    }
    return titles;
}

TestHttpServer::Reply LastFmStandIn::answer(const TestHttpServer::Request& request) {
    const bool post = request.method == "POST";
    // The query is taken still percent-encoded, so that formPairs decodes it exactly once, as it
    // does a POST body.
    const Parameters pairs = post ? formPairs(request.body) : formPairs(request.query.query(QUrl::FullyEncoded).toUtf8());
    const QString method = valueIn(pairs, QStringLiteral("method"));
    // Noted before any check, so calls that are turned down show up in the list as well.
    methods.append(method);
    // These first form checks only add to problems; the request is still answered, and the test
    // finds the note afterwards.
    if (!request.header("User-Agent").startsWith("Kestrand/")) problems.append(QStringLiteral("no User-Agent of the program"));
    if (valueIn(pairs, QStringLiteral("format")) != QLatin1String("json")) problems.append(method + QStringLiteral(": no format=json"));
    if (post && !request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        problems.append(method + QStringLiteral(": a POST that is not form-encoded"));
    if (valueIn(pairs, QStringLiteral("api_key")) != apiKey) return lastFmError(10, "Invalid API key");
    // The whole list can be handed over, the signature included, as signatureOf leaves out
    // "api_sig" itself.
    if (valueIn(pairs, QStringLiteral("api_sig")) != signatureOf(pairs, secret)) {
        problems.append(method + QStringLiteral(": a signature that does not match"));
        return lastFmError(13, "Invalid method signature supplied");
    }
    // A cued error is used up only by a call with a valid key and signature. It comes before the
    // method's own handling, so a failed auth.getSession does not count as a poll.
    if (auto found = errors_.find(method); found != errors_.end() && !found->second.empty()) {
        const int code = found->second.front();
        found->second.pop_front();
        return lastFmError(code, "Failed on cue");
    }
    if (method == QLatin1String("auth.getToken")) {
        if (post) problems.append(QStringLiteral("auth.getToken by POST"));
        ++tokenAsks;
        return TestHttpServer::Reply::json(QByteArray::fromStdString(Json{{"token", token.toStdString()}}.dump()));
    }
    if (method == QLatin1String("auth.getSession")) {
        if (valueIn(pairs, QStringLiteral("token")) != token) return lastFmError(4, "Invalid authentication token supplied");
        // Counts only polls with the right token. With pollsBeforeAllowed at 2, polls 1 and 2 are
        // answered with error 14 and poll 3 gets the session.
        ++sessionAsks;
        if (neverAllowed || sessionAsks <= pollsBeforeAllowed) return lastFmError(14, "This token has not been authorised");
        const Json session = {{"session", {{"name", userName.toStdString()}, {"key", sessionKey.toStdString()}, {"subscriber", 0}}}};
        return TestHttpServer::Reply::json(QByteArray::fromStdString(session.dump()));
    }
    if (method != QLatin1String("track.scrobble") && method != QLatin1String("track.updateNowPlaying"))
        return lastFmError(3, "Invalid Method");
    if (!post) problems.append(method + QStringLiteral(" not by POST"));
    // Reached by scrobbles and announcements alike, so a wrong session key is refused with error 9
    // before the plays are looked at.
    if (valueIn(pairs, QStringLiteral("sk")) != sessionKey) return lastFmError(9, "Invalid session key");
    if (method == QLatin1String("track.updateNowPlaying")) {
        // Holds all parameters of the request, so a test also finds "method" or "api_key" in an
        // announced play.
        QMap<QString, QString> play;
        for (const auto& [name, value] : pairs) play.insert(name, value);
        if (play.contains(QStringLiteral("timestamp"))) problems.append(QStringLiteral("now playing with a timestamp"));
        if (play.value(QStringLiteral("artist")).isEmpty() || play.value(QStringLiteral("track")).isEmpty())
            return lastFmError(6, "Invalid parameters");
        announced.append(play);
        return TestHttpServer::Reply::json(R"({"nowplaying":{"ignoredMessage":{"code":"0","#text":""}}})");
    }
    // Indexed parameters: name[index], the indexes 0 .. n-1, each with an artist, a track and a timestamp.
    static const QRegularExpression indexed(QStringLiteral("^([A-Za-z]+)\\[(\\d+)\\]$"));
    // "track[3]" becomes plays[3]["track"]; names without an index, such as "method", do not match
    // and are passed over. The integer key keeps play 10 after play 9.
    QMap<int, QMap<QString, QString>> plays;
    for (const auto& [name, value] : pairs) {
        const QRegularExpressionMatch match = indexed.match(name);
        if (match.hasMatch()) plays[match.captured(2).toInt()].insert(match.captured(1), value);
    }
    QList<QMap<QString, QString>> batch;
    // Without a gap, n plays have the indexes 0 to n-1. With indexes 0 and 2 the size is 2 and
    // index 1 is missing, so the batch stops after the first play.
    for (int i = 0; i < plays.size(); ++i) {
        if (!plays.contains(i)) {
            problems.append(QStringLiteral("scrobble indexes with a gap"));
            break;
        }
        const QMap<QString, QString>& play = plays[i];
        // toLongLong sets this to false for a missing or empty timestamp too, so one flag covers
        // both an absent and a malformed one.
        bool isNumber = false;
        play.value(QStringLiteral("timestamp")).toLongLong(&isNumber);
        if (play.value(QStringLiteral("artist")).isEmpty() || play.value(QStringLiteral("track")).isEmpty() || !isNumber)
            problems.append(QStringLiteral("play %1 lacks its artist, track or timestamp").arg(i));
        batch.append(play);
    }
    if (batch.isEmpty() || batch.size() > 50) problems.append(QStringLiteral("a batch of %1 plays").arg(batch.size()));
    // One play of the refused title turns down the whole batch, and returning here keeps it out of
    // batches. The sender has to find the bad play by itself.
    if (!refusedTitle.isEmpty() && std::any_of(batch.begin(), batch.end(), [this](const auto& play) {
            return play.value(QStringLiteral("track")) == refusedTitle;
        }))
        return lastFmError(6, "Invalid parameters - track not accepted");
    batches.append(batch);
    const Json body = {{"scrobbles", {{"@attr", {{"accepted", batch.size()}, {"ignored", 0}}}}}};
    return TestHttpServer::Reply::json(QByteArray::fromStdString(body.dump()));
}

// ---- ListenBrainz

ListenBrainzStandIn::ListenBrainzStandIn() {
    server.route("POST", QStringLiteral("/1/submit-listens"), [this](const TestHttpServer::Request& r) { return submit(r); });
    server.route("GET", QStringLiteral("/1/validate-token"), [this](const TestHttpServer::Request& r) { return validate(r); });
}

// Includes submissions that were answered with an error; acceptedTitles() is the one that looks at
// the answer.
QList<ListenBrainzStandIn::Submission> ListenBrainzStandIn::ofType(const QString& type) const {
    QList<Submission> found;
    for (const Submission& submission : submissions)
        if (submission.type == type) found.append(submission);
    return found;
}

QList<QStringList> ListenBrainzStandIn::titlesOf(const QString& type) const {
    QList<QStringList> titles;
    for (const Submission& submission : ofType(type)) {
        QStringList list;
        for (const Json& listen : submission.payload)
            list.append(QString::fromStdString(listen["track_metadata"]["track_name"].get<std::string>()));
        titles.append(list);
    }
    return titles;
}

QList<QStringList> ListenBrainzStandIn::acceptedTitles() const {
    QList<QStringList> titles;
    for (qsizetype i = 0; i < submissions.size() && i < answered.size(); ++i) {
        // An announcement answered 200 is left out, as it is not a stored play.
        if (answered[i] != 200 || submissions[i].type == QLatin1String("playing_now")) continue;
        QStringList list;
        for (const Json& listen : submissions[i].payload)
            list.append(QString::fromStdString(listen["track_metadata"]["track_name"].get<std::string>()));
        titles.append(list);
    }
    return titles;
}

TestHttpServer::Reply ListenBrainzStandIn::validate(const TestHttpServer::Request& request) {
    // An empty std::function tests false, so without a clock no arrivals are noted.
    if (now) arrivals.append(now());
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Token ")) return TestHttpServer::Reply::json(R"({"code":400,"error":"You need to provide an Authorization header."})", 400);
    // Drops the six characters of "Token ", which the check just before has found at the start.
    const QString given = QString::fromUtf8(authorization.mid(6));
    // A wrong token is still answered with status 200; the verdict is in "valid", and the user's
    // name is added only for the right token. submit() differs and answers 401.
    Json body = {{"code", 200}, {"message", given == token ? "Token valid." : "Token invalid."}, {"valid", given == token}};
    if (given == token) body["user_name"] = userName.toStdString();
    return TestHttpServer::Reply::json(QByteArray::fromStdString(body.dump()));
}

// Checks the form first, then records the submission, and only then picks the answer: wrong token,
// refused title, a reply on cue, or 200.
TestHttpServer::Reply ListenBrainzStandIn::submit(const TestHttpServer::Request& request) {
    // For a body of the wrong form: it notes the problem, the status 400 and the reply together,
    // and the body never enters submissions.
    const auto refuse = [this](const QString& problem) {
        problems.append(problem);
        answered.append(400);
        return TestHttpServer::Reply::json(QByteArray::fromStdString(Json{{"code", 400}, {"error", problem.toStdString()}}.dump()), 400);
    };
    if (now) arrivals.append(now());
    if (!request.header("User-Agent").startsWith("Kestrand/")) problems.append(QStringLiteral("no User-Agent of the program"));
    if (!request.header("Content-Type").startsWith("application/json")) problems.append(QStringLiteral("not sent as JSON"));
    const QByteArray authorization = request.header("Authorization");
    const QString given = authorization.startsWith("Token ") ? QString::fromUtf8(authorization.mid(6)) : QString();
    // With exceptions turned off, an unreadable body gives a discarded value instead of a throw.
    // It is not an object, so the next check refuses it.
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    if (!body.is_object() || !body.contains("listen_type") || !body["listen_type"].is_string() || !body.contains("payload") ||
        !body["payload"].is_array())
        return refuse(QStringLiteral("a body without its listen type or payload"));
    const QString type = QString::fromStdString(body["listen_type"].get<std::string>());
    // A reference into body, which stays alive until the function returns.
    const Json& payload = body["payload"];
    if (type != QLatin1String("single") && type != QLatin1String("import") && type != QLatin1String("playing_now"))
        return refuse(QStringLiteral("the listen type ") + type);
    // A "single" or "playing_now" must hold exactly one listen, an "import" 1 to 1000.
    if ((type != QLatin1String("import") && payload.size() != 1) || payload.empty() || payload.size() > 1000)
        return refuse(QStringLiteral("%1 with %2 listens").arg(type).arg(payload.size()));
    for (const Json& listen : payload) {
        // Inside this loop the name means the kind of listen and hides the clock member of the
        // same name.
        const bool now = type == QLatin1String("playing_now");
        if (!listen.is_object()) return refuse(QStringLiteral("a listen that is not an object"));
        // One comparison catches both mistakes: an announcement with a time (true and true) and a
        // play without one (false and false).
        if (now == listen.contains("listened_at")) return refuse(QStringLiteral("listened_at where it does not belong, or missing"));
        if (!now && !listen["listened_at"].is_number_integer()) return refuse(QStringLiteral("listened_at not an integer"));
        if (!listen.contains("track_metadata") || !listen["track_metadata"].is_object())
            return refuse(QStringLiteral("no track_metadata"));
        // The checks before this matter: on a const JSON object, operator[] needs the key to be
        // there, so each access follows a contains().
        const Json& metadata = listen["track_metadata"];
        for (const char* key : {"artist_name", "track_name"})
            if (!metadata.contains(key) || !metadata[key].is_string() || metadata[key].get<std::string>().empty())
                return refuse(QStringLiteral("no ") + QString::fromLatin1(key));
        if (metadata.contains("release_name") && !metadata["release_name"].is_string())
            return refuse(QStringLiteral("release_name not a text"));
        if (!metadata.contains("additional_info") || !metadata["additional_info"].is_object())
            return refuse(QStringLiteral("no additional_info"));
        const Json& info = metadata["additional_info"];
        // A missing key reads as an empty text and is refused like a wrong name.
        if (info.value("media_player", "") != "Kestrand" || info.value("submission_client", "") != "Kestrand")
            return refuse(QStringLiteral("additional_info does not name the program"));
        // Both are optional, but one that is present has to be an integer; a number sent as text
        // is refused.
        for (const char* key : {"duration_ms", "tracknumber"})
            if (info.contains(key) && !info[key].is_number_integer()) return refuse(QString::fromLatin1(key) + QStringLiteral(" not an integer"));
    }
    // Recorded before the token is compared, with the token it came with, so a test can also see
    // submissions that were answered 401 or 400.
    submissions.append(Submission{type, payload, given});
    if (given != token) {
        answered.append(401);
        return TestHttpServer::Reply::json(R"({"code":401,"error":"Invalid authorization token."})", 401);
    }
    // Comes before the replies on cue, so a refused title does not use one up. Announcements are
    // let through even with that title.
    if (!refusedTitle.isEmpty() && type != QLatin1String("playing_now")) {
        for (const Json& listen : payload)
            if (QString::fromStdString(listen["track_metadata"]["track_name"].get<std::string>()) == refusedTitle) {
                answered.append(400);
                return TestHttpServer::Reply::json(R"({"code":400,"error":"The listen has an unknown artist."})", 400);
            }
    }
    if (!replies.empty()) {
        TestHttpServer::Reply reply = replies.front();
        replies.pop_front();
        // The cued status is noted as well, so a test can count answers and see which submissions
        // went through.
        answered.append(reply.status);
        return reply;
    }
    answered.append(200);
    return TestHttpServer::Reply::json(R"({"status":"ok"})");
}

// ---- the profile

RecordedSecrets::RecordedSecrets(const QString& filePath)
    : store_(std::make_unique<platform::DesktopSecretStore>(QStringLiteral("Kestrand"), filePath, [](const QString&) {})) {}

RecordedSecrets::~RecordedSecrets() = default;

// The key is taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<std::optional<QString>> RecordedSecrets::read(QString key) {
    QCoro::Task<std::optional<QString>> reading = store_->read(std::move(key));
    co_return co_await std::move(reading);
}

QCoro::Task<void> RecordedSecrets::write(QString key, std::optional<QString> value) {
    // Has to come before the key is moved into the store's call. A write that fails later is
    // therefore noted too; a write without a value is a removal.
    writes.append((value ? QStringLiteral("set ") : QStringLiteral("remove ")) + key);
    QCoro::Task<void> writing = store_->write(std::move(key), std::move(value));
    co_await std::move(writing);
}

NoSessionBus::NoSessionBus(const QString& folder)
    : old_(qgetenv("DBUS_SESSION_BUS_ADDRESS")), had_(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
    // The address names a socket inside the given folder, so a connection made through this
    // variable does not reach the user's own bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + folder + QStringLiteral("/no-bus")));
}

NoSessionBus::~NoSessionBus() {
    // qgetenv gives an empty result for an unset variable as well as for an empty one, so had_
    // decides whether to put the old value back or to remove the variable.
    if (had_) qputenv("DBUS_SESSION_BUS_ADDRESS", old_);
    else qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace kstest
