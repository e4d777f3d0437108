#pragma once

#include "app/scrobble/listen.h"
#include "app/scrobble/scrobble_web.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>

namespace app {

// The API key and shared secret of the user's own Last.fm API account.
struct LastFmKey {
    QString apiKey;
    QString secret;
};

// A Last.fm session: its key and the user name it belongs to.
struct LastFmSession {
    QString key;
    QString name;
};

// The Last.fm web service (API 2.0): signed requests, scrobbles in batches, now-playing
// announcements and the steps of allowing the program on the web site. Every failure of the
// service is a ScrobbleError. Used on the UI thread only; it must outlive its calls.
class LastFmClient {
public:
    using Parameters = QList<std::pair<QString, QString>>;

    static constexpr int mostPerBatch = 50;

    // `service` is the web service's base address ("/2.0/" is added), `site` the web site's.
    LastFmClient(QUrl service, QUrl site, std::function<QString()> userAgent, ks::Clock& clock);

    // The signature of the parameters: their names but "format" and "callback" in plain sorted
    // order, each followed by its value, then the secret, as the 32 lower-case hex digits of the
    // MD5 digest of those UTF-8 bytes.
    static QString sign(const Parameters& parameters, const QString& secret);
    // Throws the ScrobbleError an answer's integer "error" stands for.
    static void check(const nlohmann::ordered_json& answer);
    // The parameters of one play; with an index each name carries "[<index>]" and the start time
    // is sent too.
    static Parameters trackParameters(const Listen& listen, std::optional<int> index = std::nullopt);

    QCoro::Task<void> scrobble(LastFmKey key, QString sessionKey, QList<Listen> listens);
    QCoro::Task<void> nowPlaying(LastFmKey key, QString sessionKey, Listen listen);
    QCoro::Task<QString> token(LastFmKey key);
    // None while the user has not allowed the program yet.
    QCoro::Task<std::optional<LastFmSession>> session(LastFmKey key, QString token);

    // Where the user allows the program, and where they make an API account.
    QUrl allowPage(const QString& apiKey, const QString& token) const;
    QUrl apiAccountPage() const;

private:
    // One request; the decoded JSON object of the answer, whatever its status.
    QCoro::Task<nlohmann::ordered_json> call(LastFmKey key, Parameters parameters, bool post = false);

    QUrl service_;
    QUrl site_;
    ScrobbleWeb web_;
};

} // namespace app
