/*
 * Gets a pairing link from the server and shows how long it still works. Setting a server starts a
 * repeating tick and asks for the first offer; make asks for another and discards the one shown.
 * changed tells of a new state, while ticked tells that the time left must be read again. request_
 * numbers the requests, so that only the answer to the latest one is taken.
 */
#include "app/ui/settings/ks/ks_pair_device_model.h"

#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/ui/settings/ks/ks_copy_flag.h"
#include "app/ui/settings/ks/ks_detached.h"

namespace app {

KsPairDeviceModel::KsPairDeviceModel(QObject* parent)
    : QObject(parent), copied_(std::make_unique<KsCopyFlag>(copiedMs, [this] { Q_EMIT changed(); })) {}

KsPairDeviceModel::~KsPairDeviceModel() = default;

QObject* KsPairDeviceModel::server() const { return server_.data(); }

void KsPairDeviceModel::setServer(QObject* server) {
    auto* backend = qobject_cast<KsServerBackend*>(server);
    if (backend == server_.data() || closed_) return;
    server_ = backend;
    Q_EMIT changed();
    if (!server_) return;
    // One tick serves the model's whole life; changing the server asks for a new offer but keeps
    // the timer.
    if (!tick_) {
        tick_ = clock_->makeTimer();
        tick_->setRepeating(true);
        tick_->onTimeout = [this] { Q_EMIT ticked(); };
        tick_->start(tickMs);
    }
    make();
}

// Belongs before the first setServer, since a tick that is already running stays on the clock that
// made it.
void KsPairDeviceModel::setClock(ks::Clock& clock) {
    clock_ = &clock;
    copied_->setClock(clock);
}

QString KsPairDeviceModel::serverName() const { return server_ ? server_->displayName() : QString(); }

QString KsPairDeviceModel::subtitle() const {
    return QStringLiteral("Sign in another of your devices to %1, without your password.").arg(serverName());
}

QString KsPairDeviceModel::warning() const {
    return QStringLiteral("Anyone who has it can sign in to %1 as you, until it’s used or runs out. To let someone "
                          "else in, make them an invite code in People instead.")
        .arg(serverName());
}

QString KsPairDeviceModel::warningStyled() const {
    // This text is markup and the warning contains the server's name, so it is escaped to keep
    // characters such as < from being read as tags.
    return QStringLiteral("<font color=\"#EFEDF3\">Keep this link private.</font> ") + warning().toHtmlEscaped();
}

bool KsPairDeviceModel::expired() const {
    // The link counts as run out at the very millisecond of its expiry; without an offer nothing
    // is expired.
    return offer_ && offer_->expires.toMSecsSinceEpoch() - clock_->nowMs() <= 0;
}

QString KsPairDeviceModel::left(qint64 ms) {
    // Cuts to whole seconds and takes a time already past as 0.
    const qint64 seconds = ms <= 0 ? 0 : ms / 1000;
    if (seconds < 60) return QStringLiteral("%1 seconds").arg(seconds);
    // Rounds up to whole minutes: 60 seconds give (60 + 59) / 60 = 1, "a minute", while 61 give
    // 120 / 60 = 2, "2 minutes". 59,999 ms are cut to 59 and stay in seconds.
    const qint64 minutes = (seconds + 59) / 60;
    return minutes == 1 ? QStringLiteral("a minute") : QStringLiteral("%1 minutes").arg(minutes);
}

QString KsPairDeviceModel::statusLine() const {
    if (!offer_) return {};
    if (expired()) return QStringLiteral("This link has run out.");
    return QStringLiteral("Works once, for %1 more.").arg(left(offer_->expires.toMSecsSinceEpoch() - clock_->nowMs()));
}

bool KsPairDeviceModel::copied() const { return copied_->up(); }

void KsPairDeviceModel::make() {
    if (closed_ || !server_) return;
    ksDetached(making(), QStringLiteral("pairing offer: "));
}

QCoro::Task<void> KsPairDeviceModel::making() {
    if (closed_ || !server_) co_return;
    QPointer<KsPairDeviceModel> self(this);
    // Remembers which request this is; a later make or closed raises request_ and so makes this
    // answer stale.
    const int request = ++request_;
    // The old link, error and "copied" mark go before the request, so the earlier link isn't
    // offered for copying while a new one is on its way.
    offer_.reset();
    error_.reset();
    copied_->stop();
    Q_EMIT changed();
    Q_EMIT ticked();
    std::optional<KsPairingOffer> offer;
    std::optional<QString> failure;
    try {
        QCoro::Task<KsPairingOffer> asking = server_->offerPairing();
        offer = co_await std::move(asking);
    } catch (const KsServerException& refused) {
        failure = ks::messageOf(refused);
    } catch (const std::exception&) {
        failure = QStringLiteral("The server couldn’t be reached.");
    }
    // Closed, or asked again since: this answer is for nobody.
    if (!self || closed_ || request != request_) co_return;
    // On failure offer is empty, so either the link or the error is set, not both.
    offer_ = std::move(offer);
    error_ = failure;
    Q_EMIT changed();
    Q_EMIT ticked();
}

void KsPairDeviceModel::copy() {
    if (closed_ || !offer_) return;
    copied_->copy(offer_->link);
}

// Raising request_ along with closed_ outdates an answer still on its way. The tick is destroyed
// and the link forgotten, then both signals make the views read the emptied state.
void KsPairDeviceModel::closed() {
    closed_ = true;
    ++request_;
    if (tick_) tick_->stop();
    tick_.reset();
    copied_->stop();
    offer_.reset();
    Q_EMIT changed();
    Q_EMIT ticked();
}

} // namespace app
