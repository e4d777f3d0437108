#pragma once

#include "app/artwork/rate_limiter.h"
#include "app/core/lyrics/online_lyrics.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"
#include "ks_core/models/track.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace app {

// A failure of the LRCLIB service: not reached, an unreadable answer or an unexpected status.
class LrclibException : public ks::Error {
public:
    using ks::Error::Error;
};

// The service asked to wait, or a pause it asked for earlier is still in force.
class LrclibPaused : public LrclibException {
public:
    LrclibPaused() : LrclibException(QStringLiteral("LRCLIB is busy.")) {}
};

// The caller gave up on the lookup before it was sent.
class LrclibCancelled : public ks::Error {
public:
    LrclibCancelled() : ks::Error(QStringLiteral("The lookup was no longer wanted.")) {}
};

// The cache key of a track: folded artist, title and album (or an empty text) and the length in
// whole seconds.
struct LrclibKey {
    QString artist;
    QString title;
    QString album;
    qint64 seconds = 0;

    friend bool operator==(const LrclibKey&, const LrclibKey&) = default;
};

struct LrclibSettings {
    // Where the service answers; tests point this at a server of their own.
    QUrl host = QUrl(QStringLiteral("https://lrclib.net"));
    // The program's version for the User-Agent; "dev" stands in when it is empty.
    QString version;
    // The address of the program's web site for the User-Agent, set by the build.
    QString website = QStringLiteral("https://kestrand.example");
};

// The client of the LRCLIB online lyrics service: one request at a time, at least 300 ms apart,
// each bounded by 15 s, with short overloads ridden out and pauses when the service is busy.
// Used on the UI thread only; it must outlive its calls.
class Lrclib {
public:
    static constexpr qint64 gapMs = 300;
    static constexpr qint64 requestTimeoutMs = 15'000;

    Lrclib(LrclibSettings settings, ks::Clock& clock);
    ~Lrclib();
    Lrclib(const Lrclib&) = delete;
    Lrclib& operator=(const Lrclib&) = delete;

    // Whether the service may be asked about the track: an artist and a title that are not blank
    // and a length from 30 s to 3600 s.
    static bool canAsk(const ks::Track& track);
    // The length in whole seconds, halves rounded away from zero.
    static qint64 secondsOf(const ks::Track& track);
    static LrclibKey keyOf(const ks::Track& track);

    // The service's answer for the track; the empty answer when it may not be asked. `wanted` is
    // asked before the request is sent and before each retry; false ends the call with
    // LrclibCancelled.
    QCoro::Task<OnlineLyrics> get(ks::Track track, std::function<bool()> wanted);

    QString userAgent() const;
    // The address asked for the track.
    QUrl requestUrl(const ks::Track& track) const;

    // Ends the running requests; no request is sent afterwards.
    void close();

private:
    struct Response {
        int status = 0;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    QCoro::Task<Response> send(ks::Track track);
    QCoro::Task<Response> sendThroughOverload(ks::Track track, std::function<bool()> wanted);
    std::optional<qint64> retryAfterSeconds(const Response& response) const;
    void pause(qint64 seconds);
    static std::optional<nlohmann::json> decode(const Response& response);

    LrclibSettings settings_;
    ks::Clock& clock_;
    std::unique_ptr<QNetworkAccessManager> network_;
    RateLimiter limiter_;
    QList<QNetworkReply*> running_;
    bool closed_ = false;
    std::optional<qint64> pausedUntilMs_;
    int serverErrors_ = 0;
    std::optional<qint64> lastServerErrorMs_;
};

} // namespace app
