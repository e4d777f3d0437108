#pragma once

// Stand-ins of the two scrobble services on 127.0.0.1, each checking what it is sent against the
// service's published form and keeping every problem it found, and the profile a scrobbler runs
// over: a real preferences file and the secret store's file of last resort.

#include "tests/support/test_http_server.h"

#include "platform/secret_store.h"
#include "platform/url_opener.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace kstest {

// The Last.fm web service under "/2.0/": it signs every request itself with the account's secret
// and refuses one whose signature differs, answers the token, the session (error 14 for the
// first polls), scrobbles with indexed parameters and now-playing announcements, and error codes
// on cue.
class LastFmStandIn {
public:
    using Parameters = QList<std::pair<QString, QString>>;

    LastFmStandIn();

    TestHttpServer server;
    QString apiKey = QStringLiteral("api-key-1");
    QString secret = QStringLiteral("shared-secret-1");
    QString token = QStringLiteral("token-1");
    QString sessionKey = QStringLiteral("session-key-1");
    QString userName = QStringLiteral("fm listener");
    // auth.getSession answers 14 (not allowed yet) this many times before it hands out the session.
    int pollsBeforeAllowed = 2;
    bool neverAllowed = false;

    // Error codes the next calls of a method answer, one call each.
    void failNext(const QString& method, int code, int times = 1);
    // A batch that holds a play of this title is turned down as a whole (error 6).
    QString refusedTitle;

    // What was accepted: each scrobble batch as its plays' parameters by index, each announcement.
    QList<QList<QMap<QString, QString>>> batches;
    QList<QMap<QString, QString>> announced;
    int sessionAsks = 0;
    int tokenAsks = 0;
    // Every method asked, in order.
    QStringList methods;
    // What did not follow the published form.
    QStringList problems;

    // The signature as the service makes it, written here apart from the program's own.
    static QString signatureOf(const Parameters& parameters, const QString& secret);

    // The titles of the plays of every batch, in order.
    QList<QStringList> batchTitles() const;

private:
    TestHttpServer::Reply answer(const TestHttpServer::Request& request);

    std::map<QString, std::deque<int>> errors_;
};

// The ListenBrainz API under "/1/": it checks each submission's body against the documented form
// (listen type, integer "listened_at" except when playing now, track metadata with the program's
// additional info) and the "Token" authorization, validates tokens, and answers statuses on cue.
class ListenBrainzStandIn {
public:
    ListenBrainzStandIn();

    TestHttpServer server;
    QString token = QStringLiteral("lb-token-1");
    QString userName = QStringLiteral("lb listener");

    struct Submission {
        QString type;
        nlohmann::json payload;
        QString token;
    };
    // Every submission whose form held, answered or not.
    QList<Submission> submissions;
    // The replies the next submissions get, in order; 200 once they run out.
    std::deque<TestHttpServer::Reply> replies;
    // A submission that holds a play of this title is answered 400 with an "error" text.
    QString refusedTitle;
    // When each request came (submissions and validations), on this clock when it is given.
    std::function<qint64()> now;
    QList<qint64> arrivals;
    QStringList problems;

    // The types and track names of the submissions of a listen type ("import" and "single" are
    // the plays, "playing_now" the announcements).
    QList<Submission> ofType(const QString& type) const;
    QList<QStringList> titlesOf(const QString& type) const;
    // The whole submissions that were answered 200, by their titles.
    QList<QStringList> acceptedTitles() const;

    QList<int> answered; // the status each submission got

private:
    TestHttpServer::Reply submit(const TestHttpServer::Request& request);
    TestHttpServer::Reply validate(const TestHttpServer::Request& request);
};

// A platform store over the file of last resort in a folder of its own (no session bus), which
// also notes every write's key in order.
class RecordedSecrets final : public platform::SecretStore {
public:
    explicit RecordedSecrets(const QString& filePath);
    ~RecordedSecrets() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;

    QStringList writes; // "set <key>" or "remove <key>"

private:
    std::unique_ptr<platform::SecretStore> store_;
};

// The user's browser: it notes every address it is asked to open.
class NotedBrowser final : public platform::UrlOpener {
public:
    bool open(const QUrl& address) override {
        opened.append(address);
        return true;
    }
    QList<QUrl> opened;
};

// Points the session bus at nothing while it lives, so that secrets go to the file.
class NoSessionBus {
public:
    explicit NoSessionBus(const QString& folder);
    ~NoSessionBus();

private:
    QByteArray old_;
    bool had_;
};

} // namespace kstest
