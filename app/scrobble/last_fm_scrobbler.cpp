/*
 * Runs the Last.fm connection from token to session and passes plays to the client with the stored
 * credentials. connect() leaves a pending token and starts the poll timer; its ticks run
 * checkAllowed(), which ends the wait with a session, a lasting failure or the end of the time
 * window. The ways out meet in stopAllowing(), which raises pendingNumber_ so that an answer still
 * on its way can be told to be stale. Coroutines copy the shared alive_ flag before waiting,
 * because the object may be gone when they resume.
 */
#include "app/scrobble/last_fm_scrobbler.h"

#include "app/state/preferences.h"
#include "app/state/secret_store.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "platform/url_opener.h"

namespace app {
namespace {

const QString lastFmUserKey = QStringLiteral("lastfm.user");

} // namespace

// The timer is only prepared here; it first runs when connect() has a token.
LastFmScrobbler::LastFmScrobbler(Preferences& preferences, SecretStore& secrets, std::unique_ptr<LastFmClient> client,
                                 ks::Clock& clock, platform::UrlOpener& browser, QObject* parent)
    : ScrobbleService(QStringLiteral("lastfm"), preferences, clock, parent), secrets_(secrets),
      client_(std::move(client)), browser_(browser), poll_(clock.makeTimer()) {
    poll_->setRepeating(true);
    poll_->onTimeout = [this] { ks::runDetached(checkAllowed(), QStringLiteral("Last.fm session failed: ")); };
}

LastFmScrobbler::~LastFmScrobbler() {
    goingAway();
    poll_->stop();
}

// Without a stored user name no secret is read and the service stays unconnected. A read that
// throws keeps the values read before it: if the session key fails, key_ is still set but
// connected() stays false. The credentials are in place before loadQueue() runs.
QCoro::Task<void> LastFmScrobbler::load() {
    const std::shared_ptr<bool> alive = alive_;
    std::optional<QString> apiKey;
    std::optional<QString> secret;
    std::optional<QString> session;
    // Only a connected account's keys are read (see ListenBrainzScrobbler::load).
    user_ = preferences_.getString(lastFmUserKey);
    if (user_ && !user_->isEmpty()) {
        try {
            apiKey = co_await secrets_.read(secret_keys::lastFmApiKey);
            secret = co_await secrets_.read(secret_keys::lastFmSecret);
            session = co_await secrets_.read(secret_keys::lastFmSession);
        } catch (...) {
            ks::debugLog(QStringLiteral("Last.fm keys unreadable: ") + ks::messageOf(std::current_exception()));
        }
        if (!*alive) co_return;
    }
    if (apiKey && secret) key_ = LastFmKey{*apiKey, *secret};
    if (session) sessionKey_ = session;
    loadQueue();
}

std::optional<QUrl> LastFmScrobbler::allowPage() const {
    if (!pending_) return std::nullopt;
    return client_->allowPage(pending_->key.apiKey, pending_->token);
}

bool LastFmScrobbler::openAllowPage() {
    const std::optional<QUrl> page = allowPage();
    return page && browser_.open(*page);
}

QCoro::Task<QUrl> LastFmScrobbler::connect(QString apiKey, QString secret) {
    // An earlier attempt and its failure are cleared first, even when the new key then turns out
    // blank.
    stopAllowing(std::nullopt);
    const LastFmKey key{apiKey.trimmed(), secret.trimmed()};
    if (key.apiKey.isEmpty() || key.secret.isEmpty()) throw ScrobbleError(ScrobbleFailure::badKey);
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<QString> asking = client_->token(key);
    const QString token = co_await std::move(asking);
    if (!*alive) throw ks::Error(QStringLiteral("Scrobbling to Last.fm was closed."));
    // The pending state is set only once the token has arrived, so a failed fetch leaves nothing
    // to poll for and the time window counts from here.
    pending_ = Pending{key, clock_.nowMs(), token};
    ++pendingNumber_;
    poll_->start(pollMs);
    Q_EMIT changed();
    co_return client_->allowPage(key.apiKey, token);
}

QCoro::Task<void> LastFmScrobbler::checkAllowed() {
    // An answer can take longer than the 3 seconds between ticks, so checking_ keeps a second ask
    // from starting beside the first.
    if (!pending_ || checking_) co_return;
    // The limit itself still counts as inside: a tick at 600,000 ms asks once more, one at 603,000
    // ms ends the attempt as expired.
    if (clock_.nowMs() - pending_->beganMs > allowWindowMs) {
        stopAllowing(ScrobbleFailure::expired);
        co_return;
    }
    checking_ = true;
    const std::shared_ptr<bool> alive = alive_;
    // Clears checking_ on each way out, exceptions included; otherwise later ticks would return at
    // once. It tests alive because the coroutine can outlast the object.
    struct Checked {
        LastFmScrobbler* self;
        std::shared_ptr<bool> alive;
        ~Checked() {
            if (*alive) self->checking_ = false;
        }
    };
    const Checked checked{this, alive};
    // Number and credentials are copied because pending_ may be reset or replaced during the wait.
    // If the ask began under number 5 and cancelConnect() raised it to 6, the session that arrives
    // is dropped.
    const quint64 number = pendingNumber_;
    const Pending asked = *pending_;
    try {
        QCoro::Task<std::optional<LastFmSession>> asking = client_->session(asked.key, asked.token);
        const std::optional<LastFmSession> session = co_await std::move(asking);
        if (!*alive || !session || number != pendingNumber_) co_return;
        co_await secrets_.set(secret_keys::lastFmApiKey, asked.key.apiKey);
        co_await secrets_.set(secret_keys::lastFmSecret, asked.key.secret);
        co_await secrets_.set(secret_keys::lastFmSession, session->key);
        if (!*alive) co_return;
        // The members change after the three secrets are stored, so a store that throws leaves
        // them as they were.
        key_ = asked.key;
        sessionKey_ = session->key;
        user_ = session->name;
        ks::runDetached(storeUser(preferences_, user_), QStringLiteral("lastfm user not stored: "));
        stopAllowing(std::nullopt);
        connectedAgain();
    } catch (const ScrobbleError& error) {
        if (!*alive) co_return;
        // An unreachable or busy service leaves the poll running for the next tick. Other scrobble
        // failures end the attempt, unless it has already been replaced.
        const bool passing = error.failure() == ScrobbleFailure::unreachable || error.failure() == ScrobbleFailure::busy;
        if (number == pendingNumber_ && !passing) stopAllowing(error.failure());
    } catch (...) {
        ks::debugLog(QStringLiteral("Last.fm session failed: ") + ks::messageOf(std::current_exception()));
    }
}

void LastFmScrobbler::cancelConnect() { stopAllowing(std::nullopt); }

// The number rises even when nothing is pending. The signal comes last, so listeners see the
// finished state; passing none also wipes an earlier failure.
void LastFmScrobbler::stopAllowing(std::optional<ScrobbleFailure> failure) {
    poll_->stop();
    pending_.reset();
    ++pendingNumber_;
    connectFailure_ = failure;
    Q_EMIT changed();
}

QCoro::Task<void> LastFmScrobbler::disconnect() {
    stopAllowing(std::nullopt);
    // Cleared before the first wait, so connected() is false and submit() refuses while the queue
    // is still being forgotten.
    sessionKey_.reset();
    user_.reset();
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<void> forgetting = forgetQueue();
    co_await std::move(forgetting);
    if (!*alive) co_return;
    ks::runDetached(storeUser(preferences_, std::nullopt), QStringLiteral("lastfm user not removed: "));
    co_await secrets_.remove(secret_keys::lastFmSession);
}

// Static, with no use of the object, since it runs detached and may outlast the scrobbler; the
// preferences must outlive it.
QCoro::Task<void> LastFmScrobbler::storeUser(Preferences& preferences, std::optional<QString> user) {
    if (user) co_await preferences.setString(lastFmUserKey, *user);
    else co_await preferences.remove(lastFmUserKey);
}

QCoro::Task<void> LastFmScrobbler::submit(QList<Listen> batch) {
    // The client takes key and session by value, so a disconnect() during the request does not
    // alter what is being sent.
    if (!key_ || !sessionKey_) throw ScrobbleError(ScrobbleFailure::badToken);
    QCoro::Task<void> sending = client_->scrobble(*key_, *sessionKey_, std::move(batch));
    co_await std::move(sending);
}

QCoro::Task<void> LastFmScrobbler::announce(Listen listen) {
    if (!key_ || !sessionKey_) throw ScrobbleError(ScrobbleFailure::badToken);
    QCoro::Task<void> sending = client_->nowPlaying(*key_, *sessionKey_, std::move(listen));
    co_await std::move(sending);
}

} // namespace app
