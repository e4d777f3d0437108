#pragma once

#include "app/scrobble/last_fm_client.h"
#include "app/scrobble/scrobble_error.h"
#include "app/scrobble/scrobble_service.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace platform {
class UrlOpener;
}

namespace app {

class SecretStore;

// Scrobbling to Last.fm with the user's own API account. Connecting fetches a token, the user
// allows the program on the web site, and the service asks every 3 seconds, for at most 10
// minutes, for the session that Last.fm then hands out. The key, secret and session key live in
// the secret store; the user name in the preferences. Plays of 30 seconds or less are neither
// announced nor queued here. UI thread only.
class LastFmScrobbler final : public ScrobbleService {
    Q_OBJECT

public:
    static constexpr qint64 pollMs = 3'000;
    static constexpr qint64 allowWindowMs = 600'000;

    // A connection waiting for the user to allow the program.
    struct Pending {
        LastFmKey key;
        qint64 beganMs = 0;
        QString token;
    };

    LastFmScrobbler(Preferences& preferences, SecretStore& secrets, std::unique_ptr<LastFmClient> client,
                    ks::Clock& clock, platform::UrlOpener& browser, QObject* parent = nullptr);
    ~LastFmScrobbler() override;

    // Reads the credentials and the user name, then the stored queue.
    QCoro::Task<void> load();

    // Starts a connection with the key and secret as the user typed them and answers the page
    // where they allow it. Fails with ScrobbleError: badKey for a blank key or secret, else what
    // fetching the token failed with.
    QCoro::Task<QUrl> connect(QString apiKey, QString secret);
    // Opens the allow page of the pending connection in the user's browser; false when none is
    // pending or the system did not take it.
    bool openAllowPage();
    // One ask for the session of the pending connection; the poll timer runs it.
    QCoro::Task<void> checkAllowed();
    // Ends a pending connection without a failure.
    void cancelConnect();
    // Forgets the session, the user name and the waiting plays; the key and secret stay.
    QCoro::Task<void> disconnect();

    const std::optional<Pending>& pending() const { return pending_; }
    std::optional<QUrl> allowPage() const;
    QUrl apiAccountPage() const { return client_->apiAccountPage(); }
    const std::optional<LastFmKey>& key() const { return key_; }
    const std::optional<QString>& sessionKey() const { return sessionKey_; }
    const std::optional<QString>& user() const { return user_; }
    // Why the last pending connection ended without success.
    const std::optional<ScrobbleFailure>& connectFailure() const { return connectFailure_; }

protected:
    bool connected() const override { return key_ && sessionKey_; }
    int batchSize() const override { return LastFmClient::mostPerBatch; }
    bool takes(const Listen& listen) const override { return !listen.isShort(); }
    QCoro::Task<void> submit(QList<Listen> batch) override;
    QCoro::Task<void> announce(Listen listen) override;

private:
    void stopAllowing(std::optional<ScrobbleFailure> failure);
    static QCoro::Task<void> storeUser(Preferences& preferences, std::optional<QString> user);

    SecretStore& secrets_;
    std::unique_ptr<LastFmClient> client_;
    platform::UrlOpener& browser_;
    std::optional<LastFmKey> key_;
    std::optional<QString> sessionKey_;
    std::optional<QString> user_;
    std::optional<Pending> pending_;
    quint64 pendingNumber_ = 0; // raised for every connection begun or ended
    std::unique_ptr<ks::ClockTimer> poll_;
    bool checking_ = false;
    std::optional<ScrobbleFailure> connectFailure_;
};

} // namespace app
