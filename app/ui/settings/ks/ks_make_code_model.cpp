/*
 * Runs the invite-code dialog against one server. Setting the server loads its rights statement;
 * once that is there and ticked, make sends the chosen access, lifetime and statement version, and
 * the returned invite fills the code-ready texts. Both requests are coroutines that nobody waits
 * for: they leave their result in rights_, invite_ or error_ and emit changed. Since the dialog
 * may close or the model may go during an await, each tests for that before it writes a member.
 */
#include "app/ui/settings/ks/ks_make_code_model.h"

#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/ui/settings/ks/ks_access_value.h"
#include "app/ui/settings/ks/ks_copy_flag.h"
#include "app/ui/settings/ks/ks_day.h"
#include "app/ui/settings/ks/ks_detached.h"

#include <array>

namespace app {
namespace {

// Both the menu's order and the list of choices that setLasts accepts.
constexpr std::array<KsCodeLasts, 6> everyLasts{KsCodeLasts::week,    KsCodeLasts::month, KsCodeLasts::months3,
                                                KsCodeLasts::months6, KsCodeLasts::year,  KsCodeLasts::never};

} // namespace

KsMakeCodeModel::KsMakeCodeModel(QObject* parent)
    : QObject(parent), codeCopied_(std::make_unique<KsCopyFlag>(copiedMs, [this] { Q_EMIT changed(); })),
      addressCopied_(std::make_unique<KsCopyFlag>(copiedMs, [this] { Q_EMIT changed(); })) {}

KsMakeCodeModel::~KsMakeCodeModel() = default;

QObject* KsMakeCodeModel::server() const { return server_.data(); }

void KsMakeCodeModel::setServer(QObject* server) {
    auto* backend = qobject_cast<KsServerBackend*>(server);
    if (backend == server_.data()) return;
    server_ = backend;
    Q_EMIT changed();
    // The rights are asked for only with a server set, because loadingRights uses the pointer at
    // once.
    if (server_) ksDetached(loadingRights(), QStringLiteral("rights statement: "));
}

// Handing the clock to the flags also lowers them and drops their running timers.
void KsMakeCodeModel::setClock(ks::Clock& clock) {
    clock_ = &clock;
    codeCopied_->setClock(clock);
    addressCopied_->setClock(clock);
}

QVariantList KsMakeCodeModel::lastsOptions() const {
    QVariantList options;
    for (KsCodeLasts lasts : everyLasts)
        options.append(QVariantMap{
            {QStringLiteral("value"), wireText(lasts)},
            {QStringLiteral("label"), lasts == KsCodeLasts::never ? QStringLiteral("Never") : labelOf(lasts)},
        });
    return options;
}

QString KsMakeCodeModel::lasts() const { return wireText(lasts_); }

// A text that matches no choice, or the present one, leaves lasts_ as it is and emits nothing.
void KsMakeCodeModel::setLasts(const QString& wire) {
    for (KsCodeLasts lasts : everyLasts)
        if (wireText(lasts) == wire && lasts != lasts_) {
            lasts_ = lasts;
            Q_EMIT changed();
        }
}

void KsMakeCodeModel::setAgreed(bool agreed) {
    // The tick is frozen while a request runs, so it can't be withdrawn under a code being made.
    if (busy_ || agreed == agreed_) return;
    agreed_ = agreed;
    Q_EMIT changed();
}

void KsMakeCodeModel::toggleAgreed() { setAgreed(!agreed_); }

QString KsMakeCodeModel::makeLabel() const {
    // busy_ is also true while the rights are loading; rights_ tells the two apart, so the label
    // doesn't say "Making…" before a statement has arrived.
    return busy_ && rights_ ? QStringLiteral("Making…") : QStringLiteral("Make code");
}

bool KsMakeCodeModel::showsAccess() const { return server_ && server_->features().contains(QStringLiteral("access")); }

QVariant KsMakeCodeModel::access() const { return ksAccessValue(access_); }

void KsMakeCodeModel::setAccess(const QVariant& access) {
    // A value of another type is ignored, so the access sent with the code stays the last one
    // understood.
    if (closed_ || !access.canConvert<KsAccess>()) return;
    access_ = ksAccessOf(access);
    Q_EMIT changed();
}

QVariantMap KsMakeCodeModel::accessTexts() const { return ksAccessTexts(access_); }

QString KsMakeCodeModel::code() const { return invite_ && invite_->code ? *invite_->code : QString(); }

QString KsMakeCodeModel::expiresLine() const {
    if (!invite_) return {};
    // An invite without an expiry still ends with its first use, which this text says.
    if (!invite_->expires) return QStringLiteral("Doesn’t expire, but works once");
    return ksDay(*invite_->expires) + QStringLiteral(", or once it’s used");
}

QString KsMakeCodeModel::madeAccess() const { return invite_ ? invite_->access.summary() : QString(); }

bool KsMakeCodeModel::codeCopied() const { return codeCopied_->up(); }
bool KsMakeCodeModel::addressCopied() const { return addressCopied_->up(); }

QCoro::Task<void> KsMakeCodeModel::loadingRights() {
    QPointer<KsMakeCodeModel> self(this);
    QPointer<KsServerBackend> server = server_;
    // The name is taken before the await because the backend may be gone when the failure text
    // needs it.
    const QString name = server->displayName();
    busy_ = true;
    std::optional<KsRights> rights;
    std::optional<QString> failure;
    try {
        QCoro::Task<KsRights> asking = server->rights();
        rights = co_await std::move(asking);
    } catch (const KsServerException& refused) {
        // A refusal by the server shows the message it carries; other exceptions are told as the
        // server being out of reach.
        failure = ks::messageOf(refused);
    } catch (const std::exception&) {
        failure = QStringLiteral("Can’t reach ") + name + QStringLiteral(".");
    }
    // An answer from a server that was replaced meanwhile is dropped, and busy_ stays true for the
    // request to the new one.
    if (!self || closed_ || server != server_) co_return;
    rights_ = std::move(rights);
    error_ = failure;
    busy_ = false;
    Q_EMIT changed();
}

void KsMakeCodeModel::make(const QString& forName) {
    if (!canMake()) return;
    ksDetached(making(forName), QStringLiteral("invite code: "));
}

QCoro::Task<void> KsMakeCodeModel::making(QString forName) {
    // Tested again although make did so, because this coroutine can also be called directly.
    // canMake also guarantees that rights_ holds a value for the version read below.
    if (!canMake() || !server_ || closed_) co_return;
    QPointer<KsMakeCodeModel> self(this);
    QPointer<KsServerBackend> server = server_;
    const QString name = server->displayName();
    busy_ = true;
    error_.reset();
    Q_EMIT changed();
    std::optional<KsInvite> made;
    std::optional<QString> failure;
    try {
        // The version names the statement the owner ticked, so the consent goes with that exact
        // text.
        QCoro::Task<KsInvite> asking = server->makeInvite(access_, forName, lasts_, rights_->version);
        made = co_await std::move(asking);
    } catch (const KsServerException& refused) {
        failure = ks::messageOf(refused);
    } catch (const std::exception&) {
        failure = QStringLiteral("Can’t reach ") + name + QStringLiteral(".");
    }
    if (!self || closed_) co_return;
    busy_ = false;
    error_ = failure;
    // The address is read from server_, which empties itself if the backend was destroyed during
    // the await.
    if (made && server_) {
        invite_ = std::move(made);
        try {
            address_ = ksShareableAddress(server_->address(), interfaces_);
        } catch (const std::exception&) {
            // If no shareable address can be worked out, the plain host is shown, so the made code
            // still appears with an address.
            address_ = server_->address().host();
        }
    }
    Q_EMIT changed();
}

void KsMakeCodeModel::copyCode() {
    if (closed_ || !invite_) return;
    codeCopied_->copy(code());
}

void KsMakeCodeModel::copyAddress() {
    if (closed_ || !invite_) return;
    addressCopied_->copy(address_);
}

// Ends the dialog for good: closed_ makes late answers return without effect, and the code, its
// address and the tick are wiped. The flags are stopped first, as that emits nothing, and one
// changed then announces it all.
void KsMakeCodeModel::closed() {
    closed_ = true;
    codeCopied_->stop();
    addressCopied_->stop();
    invite_.reset();
    address_.clear();
    agreed_ = false;
    Q_EMIT changed();
}

} // namespace app
