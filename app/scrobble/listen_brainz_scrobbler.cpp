#include "app/scrobble/listen_brainz_scrobbler.h"

#include "app/scrobble/scrobble_error.h"
#include "app/state/preferences.h"
#include "app/state/secret_store.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

namespace app {
namespace {

const QString listenBrainzUserKey = QStringLiteral("listenbrainz.user");

} // namespace

ListenBrainzScrobbler::ListenBrainzScrobbler(Preferences& preferences, SecretStore& secrets,
                                             std::unique_ptr<ListenBrainzClient> client, ks::Clock& clock,
                                             QObject* parent)
    : ScrobbleService(QStringLiteral("listenbrainz"), preferences, clock, parent), secrets_(secrets),
      client_(std::move(client)) {}

ListenBrainzScrobbler::~ListenBrainzScrobbler() { goingAway(); }

QCoro::Task<void> ListenBrainzScrobbler::load() {
    const std::shared_ptr<bool> alive = alive_;
    // The secret store is asked only for an account that was connected: on some desktops any
    // question to it makes the keyring ask the user for a password.
    user_ = preferences_.getString(listenBrainzUserKey);
    std::optional<QString> token;
    if (user_ && !user_->isEmpty()) {
        try {
            token = co_await secrets_.read(secret_keys::listenBrainzToken);
        } catch (...) {
            ks::debugLog(QStringLiteral("ListenBrainz token unreadable: ") + ks::messageOf(std::current_exception()));
        }
        if (!*alive) co_return;
    }
    token_ = token;
    loadQueue();
}

std::optional<QString> ListenBrainzScrobbler::token() const {
    if (refused()) return std::nullopt;
    return token_;
}

QCoro::Task<void> ListenBrainzScrobbler::connect(QString token) {
    const QString trimmed = token.trimmed();
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<QString> validating = client_->userOf(trimmed);
    const QString user = co_await std::move(validating);
    if (!*alive) throw ks::Error(QStringLiteral("Scrobbling to ListenBrainz was closed."));
    co_await secrets_.set(secret_keys::listenBrainzToken, trimmed);
    if (!*alive) co_return;
    token_ = trimmed;
    user_ = user;
    const auto storing = [](Preferences& preferences, QString name) -> QCoro::Task<void> {
        co_await preferences.setString(listenBrainzUserKey, std::move(name));
    };
    ks::runDetached(storing(preferences_, user), QStringLiteral("listenbrainz user not stored: "));
    connectedAgain();
}

QCoro::Task<void> ListenBrainzScrobbler::disconnect() {
    token_.reset();
    user_.reset();
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<void> forgetting = forgetQueue();
    co_await std::move(forgetting);
    if (!*alive) co_return;
    const auto removing = [](Preferences& preferences) -> QCoro::Task<void> { co_await preferences.remove(listenBrainzUserKey); };
    ks::runDetached(removing(preferences_), QStringLiteral("listenbrainz user not removed: "));
    co_await secrets_.remove(secret_keys::listenBrainzToken);
}

QCoro::Task<void> ListenBrainzScrobbler::submit(QList<Listen> batch) {
    if (!token_) throw ScrobbleError(ScrobbleFailure::badToken);
    QCoro::Task<void> sending = client_->submit(*token_, std::move(batch));
    co_await std::move(sending);
}

QCoro::Task<void> ListenBrainzScrobbler::announce(Listen listen) {
    if (!token_) throw ScrobbleError(ScrobbleFailure::badToken);
    QCoro::Task<void> sending = client_->playingNow(*token_, std::move(listen));
    co_await std::move(sending);
}

} // namespace app
