/*
 * Asks LRCLIB for one track's lyrics and turns the HTTP outcome into an answer, an empty answer or
 * an exception. get() hands limiter_ a task that runs sendThroughOverload(), which repeats send()
 * after short 503 waits, and then judges the last response. Busy answers and repeated server
 * errors set pausedUntilMs_, which send() checks first, so calls made during a pause fail without
 * reaching the network.
 */
#include "app/core/lyrics/lrclib.h"

#include "app/core/answer_body.h"
#include "app/core/reply_finished.h"
#include "app/core/unreadable_answer.h"
#include "ks_core/base/bounded_json.h"
#include "ks_core/base/log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringConverter>

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace app {
namespace {

const QString couldNotReach = QStringLiteral("Could not reach LRCLIB.");
constexpr qint64 shortestTrackMs = 30'000;
constexpr qint64 longestTrackSeconds = 3600;
constexpr qint64 longestWaitSeconds = 600;
// A longer wait is not slept out inside the call; it becomes a pause for later calls.
constexpr qint64 longestRetryWaitSeconds = 5;
// Counts the first request too, so a call makes at most two retries.
constexpr int requestsPerCall = 3;
constexpr qint64 serverErrorPauseSeconds = 30;
constexpr qint64 serverErrorMemoryMs = 300'000;

QString fold(const QString& text) { return text.simplified().toLower(); }

// The moment an HTTP date names, in any of the three forms of HTTP/1.1.
std::optional<qint64> httpDateMs(const QString& text) {
    const QString date = text.simplified();
    // The C locale reads the English day and month names whatever the user's language is.
    const QLocale c = QLocale::c();
    const auto utc = [](QDateTime moment) -> std::optional<qint64> {
        if (!moment.isValid()) return std::nullopt;
        // The parsed moment counts as local time. This keeps the clock reading and changes only
        // its zone: 08:49:37 stays 08:49:37, where a conversion would shift it.
        moment.setTimeSpec(Qt::UTC);
        return moment.toMSecsSinceEpoch();
    };
    // IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT", and the C library's asctime form.
    for (const QString& format : {QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"), QStringLiteral("ddd MMM d HH:mm:ss yyyy")}) {
        if (const auto moment = utc(c.toDateTime(date, format))) return moment;
    }
    // The obsolete RFC 850 form, "Sunday, 06-Nov-94 08:49:37 GMT": its weekday is left out of the
    // parse, since two-digit years are read in the 1900s; years before 1970 are taken a century on.
    const qsizetype comma = date.indexOf(QStringLiteral(", "));
    if (comma < 0) return std::nullopt;
    // "94" is read as 1994 and kept; "25" is read as 1925 and becomes 2025.
    QDateTime moment = c.toDateTime(date.mid(comma + 2), QStringLiteral("dd-MMM-yy HH:mm:ss 'GMT'"));
    if (moment.isValid() && moment.date().year() < 1970) moment = moment.addYears(100);
    return utc(moment);
}

} // namespace

Lrclib::Lrclib(LrclibSettings settings, ks::Clock& clock)
    : settings_(std::move(settings)), clock_(clock), network_(std::make_unique<QNetworkAccessManager>()),
      limiter_(gapMs, clock) {}

Lrclib::~Lrclib() { close(); }

qint64 Lrclib::secondsOf(const ks::Track& track) {
    const qint64 ms = ks::wholeMilliseconds(track.duration);
    return qint64(std::llround(double(ms) / 1000.0));
}

bool Lrclib::canAsk(const ks::Track& track) {
    // The lower bound is tested before rounding and the upper one after it: 29.6 s is refused
    // although it rounds to 30, while 3600.4 s passes because it rounds to 3600.
    return !track.artistName.trimmed().isEmpty() && !track.title.trimmed().isEmpty() &&
           track.duration >= std::chrono::milliseconds(shortestTrackMs) && secondsOf(track) <= longestTrackSeconds;
}

LrclibKey Lrclib::keyOf(const ks::Track& track) {
    const QString album = track.albumTitle.trimmed().isEmpty() ? QString() : fold(track.albumTitle);
    return {fold(track.artistName), fold(track.title), album, secondsOf(track)};
}

QString Lrclib::userAgent() const {
    const QString version = settings_.version.isEmpty() ? QStringLiteral("dev") : settings_.version;
    return QStringLiteral("Kestrand/%1 (%2)").arg(version, settings_.website);
}

QUrl Lrclib::requestUrl(const ks::Track& track) const {
    QUrl url = settings_.host;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    // The slashes at the end are gone by now, so a host path of "/" gives "/api/get" and "/base/"
    // gives "/base/api/get".
    url.setPath(path + QStringLiteral("/api/get"));
    QList<std::pair<const char*, QString>> parameters{{"artist_name", track.artistName.trimmed()},
                                                      {"track_name", track.title.trimmed()}};
    if (!track.albumTitle.trimmed().isEmpty()) parameters.append({"album_name", track.albumTitle.trimmed()});
    parameters.append({"duration", QString::number(secondsOf(track))});
    QByteArray query;
    for (const auto& [key, value] : parameters) {
        if (!query.isEmpty()) query += '&';
        query += key;
        query += '=';
        // Encoding each value by itself keeps reserved characters as data: "A & B" becomes
        // "A%20%26%20B" and cannot start another parameter.
        query += QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void Lrclib::close() {
    closed_ = true;
    // abort() can finish a reply at once and let its send() go on, which takes the reply out of
    // running_, so the loop walks a copy. closed_ is set before that to stop further requests.
    const auto running = running_;
    for (QNetworkReply* reply : running) reply->abort();
}

QCoro::Task<Lrclib::Response> Lrclib::send(ks::Track track) {
    if (pausedUntilMs_ && clock_.nowMs() < *pausedUntilMs_) throw LrclibPaused();
    if (closed_) throw LrclibException(couldNotReach);
    QNetworkRequest request(requestUrl(track));
    request.setRawHeader("User-Agent", userAgent().toUtf8());
    QNetworkReply* reply = network_->get(request);
    AnswerBody arriving(*reply, AnswerLimit::exchangeBytes);
    running_.append(reply);
    auto timer = clock_.makeTimer();
    // A timeout ends as a cancelled reply and is reported below like a server that could not be
    // reached.
    timer->onTimeout = [reply] { reply->abort(); };
    timer->start(requestTimeoutMs);
    ReplyFinished finished{reply};
    co_await finished;
    timer->stop();
    running_.removeOne(reply);
    // The deletion waits for the event loop, so the reply can still be read in the lines below.
    reply->deleteLater();
    QByteArray body;
    try {
        body = arriving.take();
    } catch (const UnreadableAnswer&) {
        throw LrclibException(QStringLiteral("LRCLIB sent something unreadable."));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Error statuses such as 404 pass on to get(). Only a reply without a status, or one aborted
    // after its status had arrived, counts as not reached.
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError) {
        ks::debugLog(QStringLiteral("LRCLIB could not be reached: %1").arg(reply->errorString()));
        throw LrclibException(couldNotReach);
    }
    Response response;
    response.status = status.toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.insert(name.toLower(), value);
    response.body = std::move(body);
    co_return response;
}

QCoro::Task<Lrclib::Response> Lrclib::sendThroughOverload(ks::Track track, std::function<bool()> wanted) {
    for (int request = 1;; ++request) {
        Response response = co_await send(track);
        if (response.status != 503 || request == requestsPerCall) co_return response;
        // A missing or zero Retry-After waits one second. With 2 the request is repeated after 2
        // s; with 30 the response goes back at once and get() pauses for 30 s.
        const qint64 waitSeconds = std::clamp<qint64>(retryAfterSeconds(response).value_or(1), 1, longestWaitSeconds);
        if (waitSeconds > longestRetryWaitSeconds) co_return response;
        co_await clock_.sleep(waitSeconds * 1000);
        bool goOn = false;
        try {
            // An empty or throwing callback counts as no. The TaskSkipped thrown for it reaches
            // get(), which reports it as LrclibCancelled.
            goOn = wanted && wanted();
        } catch (...) {
            goOn = false;
        }
        if (!goOn) throw TaskSkipped();
    }
}

QCoro::Task<OnlineLyrics> Lrclib::get(ks::Track track, std::function<bool()> wanted) {
    if (!canAsk(track)) co_return OnlineLyrics::none();
    std::function<QCoro::Task<Response>()> task = [this, track, wanted] { return sendThroughOverload(track, wanted); };
    std::function<bool()> skip = [wanted] { return !wanted || !wanted(); };
    Response response;
    try {
        response = co_await limiter_.run(std::move(task), std::move(skip));
    } catch (const TaskSkipped&) {
        throw LrclibCancelled();
    }
    if (response.status == 200) {
        serverErrors_ = 0;
        const auto json = decode(response);
        if (!json || !json->is_object()) throw LrclibException(QStringLiteral("LRCLIB sent something unreadable."));
        co_return OnlineLyrics::fromJson(*json);
    }
    if (response.status == 404) {
        const auto json = decode(response);
        // Only this named 404 means that there are no lyrics. Any other 404, such as one for a
        // wrong path, ends in the exception at the bottom and is not taken for an answer.
        const bool notFound = json && json->is_object() && json->contains("name") && (*json)["name"].is_string() &&
                              (*json)["name"].get<std::string>() == "TrackNotFound";
        if (notFound) {
            serverErrors_ = 0;
            co_return OnlineLyrics::none();
        }
    }
    if (response.status == 429 || response.status == 503) {
        pause(retryAfterSeconds(response).value_or(response.status == 429 ? 60 : 1));
        throw LrclibPaused();
    }
    if (response.status >= 500) {
        const qint64 now = clock_.nowMs();
        // A second error two minutes after the first starts a pause; six minutes after it, the
        // count begins again at one. The pause itself does not reset the count, so another error
        // soon after it pauses again.
        if (lastServerErrorMs_ && now - *lastServerErrorMs_ > serverErrorMemoryMs) serverErrors_ = 0;
        lastServerErrorMs_ = now;
        if (++serverErrors_ >= 2) {
            pause(serverErrorPauseSeconds);
            throw LrclibPaused();
        }
    }
    throw LrclibException(QStringLiteral("LRCLIB answered %1.").arg(response.status));
}

std::optional<qint64> Lrclib::retryAfterSeconds(const Response& response) const {
    const QString value = QString::fromLatin1(response.headers.value("retry-after")).trimmed();
    if (value.isEmpty()) return std::nullopt;
    bool isNumber = false;
    const qint64 seconds = value.toLongLong(&isNumber);
    if (isNumber) return std::clamp<qint64>(seconds, 0, longestWaitSeconds);
    // Digits that did not convert are too large for 64 bits, so they get the longest wait.
    if (std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return longestWaitSeconds;
    if (const auto date = httpDateMs(value)) {
        // Whole seconds until then, rounded down; zero or less when the date has passed.
        const qint64 untilMs = *date - clock_.nowMs();
        // 2500 ms ahead gives 2 and 500 ms ago gives -1; callers raise anything below 1 to 1.
        return untilMs >= 0 ? untilMs / 1000 : -((-untilMs + 999) / 1000);
    }
    return std::nullopt;
}

void Lrclib::pause(qint64 seconds) {
    pausedUntilMs_ = clock_.nowMs() + std::clamp<qint64>(seconds, 1, longestWaitSeconds) * 1000;
}

std::optional<nlohmann::json> Lrclib::decode(const Response& response) {
    // Stateless makes a character cut off at the end of the body an error instead of holding it
    // back for a next chunk.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(response.body);
    if (decoder.hasError()) return std::nullopt;
    const nlohmann::json json = ks::BoundedJson::parseOrDiscarded<nlohmann::json>(text.toStdString());
    if (json.is_discarded()) return std::nullopt;
    return json;
}

} // namespace app
