#pragma once

#include "app/scrobble/listen_brainz_client.h"
#include "app/scrobble/scrobble_service.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace app {

class SecretStore;

// Scrobbling to ListenBrainz with the user token from the user's ListenBrainz settings: the
// token is validated once and kept in the secret store, the user name in the preferences.
// UI thread only.
class ListenBrainzScrobbler final : public ScrobbleService {
    Q_OBJECT

public:
    ListenBrainzScrobbler(Preferences& preferences, SecretStore& secrets, std::unique_ptr<ListenBrainzClient> client,
                          ks::Clock& clock, QObject* parent = nullptr);
    ~ListenBrainzScrobbler() override;

    // Reads the token and the user name, then the stored queue.
    QCoro::Task<void> load();
    // Validates the token (trimmed), keeps it and sends the waiting plays. Fails with
    // ScrobbleError (badToken, unreachable, busy, refused) and then keeps the token held before.
    QCoro::Task<void> connect(QString token);
    // Forgets the token, the user name and the waiting plays.
    QCoro::Task<void> disconnect();

    // The user's token, or none while the service refuses it: the suggestions' personal token.
    std::optional<QString> token() const;
    bool hasToken() const { return token_.has_value(); }
    const std::optional<QString>& user() const { return user_; }
    QUrl settingsPage() const { return client_->settingsPage(); }

protected:
    bool connected() const override { return token_.has_value(); }
    int batchSize() const override { return ListenBrainzClient::mostPerBatch; }
    QCoro::Task<void> submit(QList<Listen> batch) override;
    QCoro::Task<void> announce(Listen listen) override;

private:
    SecretStore& secrets_;
    std::unique_ptr<ListenBrainzClient> client_;
    std::optional<QString> token_;
    std::optional<QString> user_;
};

} // namespace app
