#pragma once

#include "app/artwork/rate_limiter.h"
#include "app/scrobble/listen.h"
#include "app/scrobble/scrobble_error.h"
#include "app/scrobble/scrobble_web.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>

namespace app {

// The ListenBrainz API (version 1) with the user's own token: listens submitted in batches,
// now-playing announcements and token validation, each request at least a second after the one
// before. Every failure of the service is a ScrobbleError. Used on the UI thread only; it must
// outlive its calls.
class ListenBrainzClient {
public:
    static constexpr int mostPerBatch = 100;
    static constexpr qint64 gapMs = 1'000;

    struct Settings {
        QUrl api;
        QUrl site;
        // Both asked for at each request: the program's version is read after the client is made.
        std::function<QString()> userAgent;
        // The program's version for the listens' "additional_info"; left out when empty.
        std::function<QString()> version;
        // The token the suggestions use when the user has none: never sent from here.
        QString suggestionToken;
    };

    ListenBrainzClient(Settings settings, ks::Clock& clock);

    // The listen object of a play; without "listened_at" when it is playing now.
    static nlohmann::ordered_json listenBrainzPayload(const Listen& listen, bool playingNow, const QString& version);
    // The failure of an answer other than success, by its status.
    static ScrobbleError failureOf(const ScrobbleAnswer& answer);

    QCoro::Task<void> submit(QString token, QList<Listen> listens);
    QCoro::Task<void> playingNow(QString token, Listen listen);
    // The user name of a valid token.
    QCoro::Task<QString> userOf(QString token);

    // Where users find their token.
    QUrl settingsPage() const;

private:
    // The trimmed token, when it is one of the user's own.
    QString personal(const QString& token) const;
    ScrobbleWeb::Headers headers(const QString& token) const;
    QCoro::Task<ScrobbleAnswer> send(std::function<QCoro::Task<ScrobbleAnswer>()> request);
    QCoro::Task<void> post(QString token, nlohmann::ordered_json body);

    Settings settings_;
    RateLimiter limiter_;
    ScrobbleWeb web_; // goes first, ending its requests while the limiter is still there
};

} // namespace app
