/*
 * Runs the token form and the connected row of the account panel. Whether the account is connected
 * is read from the scrobbler each time, and shownConnected_ remembers the last answer so that
 * follow() can tell when to drop the form. connect() sends the trimmed token through a coroutine,
 * whose callback applies the outcome if formNumber_ is still the one it started with.
 */
#include "app/ui/settings/accounts/listen_brainz_account_model.h"

#include "app/scrobble/listen_brainz_scrobbler.h"
#include "app/start/store_tree.h"
#include "app/ui/settings/accounts/scrobble_account_wording.h"
#include "ks_core/base/detached_task.h"
#include "platform/url_opener.h"

#include <QCoroTask>

namespace app {

namespace {

// Holds copies and QPointers, since the model or the scrobbler may be gone once the check returns.
// Failures end up as a problem text and do not leave the coroutine as exceptions; no text means
// success.
QCoro::Task<void> connectingListenBrainz(QPointer<ListenBrainzAccountModel> model, QPointer<ListenBrainzScrobbler> scrobbler,
                             QString token, std::function<void(std::optional<QString>)> finished) {
    std::optional<QString> problem;
    try {
        QCoro::Task<void> checking = scrobbler->connect(token);
        co_await std::move(checking);
    } catch (const ScrobbleError& error) {
        problem = listenBrainzConnectProblem(error.failure());
    } catch (...) {
        problem = listenBrainzConnectProblem(std::nullopt);
    }
    // With the model gone there is no form to update, and the callback would dereference a null
    // pointer.
    if (model) finished(problem);
}

} // namespace

ListenBrainzAccountModel::ListenBrainzAccountModel(QObject* parent) : QObject(parent) {}

ListenBrainzAccountModel::~ListenBrainzAccountModel() = default;

void ListenBrainzAccountModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setScrobbler(tree ? tree->reachAs<ListenBrainzScrobbler>("ListenBrainzScrobbler") : nullptr);
}

void ListenBrainzAccountModel::setScrobbler(ListenBrainzScrobbler* scrobbler) {
    if (scrobbler_) QObject::disconnect(scrobbler_, nullptr, this, nullptr);
    scrobbler_ = scrobbler;
    if (scrobbler_) QObject::connect(scrobbler_, &ScrobbleService::changed, this, &ListenBrainzAccountModel::follow);
    // Moving to another scrobbler drops the typed token and outdates a check still running against
    // the old one.
    dropForm();
    shownConnected_ = connected();
    Q_EMIT changed();
}

bool ListenBrainzAccountModel::connected() const {
    // A refused token counts as not connected although it is still held, which brings the form
    // back with the text asking for a new one.
    return scrobbler_ && scrobbler_->hasToken() && !scrobbler_->refused();
}

void ListenBrainzAccountModel::follow() {
    const bool now = connected();
    // Compares with the last answer so that a change in, say, the user name refreshes the texts
    // without clearing a half-typed token.
    if (now != shownConnected_) {
        shownConnected_ = now;
        dropForm();
    }
    Q_EMIT changed();
}

void ListenBrainzAccountModel::dropForm() {
    // Raising the number and clearing busy_ belong together: the outdated callback returns early
    // and would not clear the flag itself.
    ++formNumber_;
    token_.clear();
    busy_ = false;
    problem_.clear();
}

QString ListenBrainzAccountModel::formDesc() const {
    if (scrobbler_ && scrobbler_->refused())
        return QStringLiteral("ListenBrainz no longer takes the token you saved, so nothing is being sent. Paste a new one.");
    return QStringLiteral("Paste the user token from your ListenBrainz settings to send what you play to your account.");
}

void ListenBrainzAccountModel::setToken(const QString& token) {
    if (token == token_) return;
    token_ = token;
    Q_EMIT changed();
}

QString ListenBrainzAccountModel::userText() const { return connectedAs(scrobbler_ ? scrobbler_->user() : std::nullopt); }

int ListenBrainzAccountModel::controlWidth() const { return connectedControlWidth(userText()); }

void ListenBrainzAccountModel::connect() {
    // Ignores a second press while a check is running, so one form has at most one attempt under
    // way.
    if (busy_ || connected()) return;
    // The trimmed copy is what gets checked: " abc " is sent as "abc", while the field keeps what
    // was typed.
    const QString trimmed = token_.trimmed();
    if (trimmed.isEmpty()) {
        problem_ = QStringLiteral("Paste the user token from your ListenBrainz settings.");
        Q_EMIT changed();
        return;
    }
    if (!scrobbler_) {
        problem_ = listenBrainzConnectProblem(std::nullopt);
        Q_EMIT changed();
        return;
    }
    busy_ = true;
    problem_.clear();
    Q_EMIT changed();
    // Taken before the coroutine starts, so a form replaced during its first steps is noticed too.
    const quint64 form = formNumber_;
    QPointer<ListenBrainzAccountModel> self(this);
    connectingListenBrainz(self, scrobbler_, trimmed, [self, form](std::optional<QString> problem) {
        // A form that was replaced meanwhile keeps nothing of this attempt.
        if (self->formNumber_ != form) return;
        // A failure keeps the token in the field to be corrected; success clears it even if the
        // form was not replaced in the meantime.
        if (problem) self->problem_ = *problem;
        else self->token_.clear();
        self->busy_ = false;
        Q_EMIT self->changed();
    });
}

void ListenBrainzAccountModel::disconnect() {
    if (!scrobbler_) return;
    ks::runDetached(scrobbler_->disconnect(), QStringLiteral("listenbrainz disconnect failed: "));
}

void ListenBrainzAccountModel::openSettingsPage() {
    if (!scrobbler_) return;
    // The opener is not owned, so one that was set must stay alive for as long as the model may
    // use it.
    platform::UrlOpener& opener = opener_ ? *opener_ : platform::UrlOpener::system();
    opener.open(scrobbler_->settingsPage());
}

} // namespace app
