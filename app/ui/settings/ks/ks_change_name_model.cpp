/*
 * Checks a typed account name, has the app state rename the account on the server that tag_ names,
 * and publishes the outcome. save starts renaming without waiting, so its caller learns of the end
 * through done or the error property.
 */
#include "app/ui/settings/ks/ks_change_name_model.h"

#include "app/sources/app_state.h"
#include "app/ui/settings/ks/ks_detached.h"

namespace app {

KsChangeNameModel::KsChangeNameModel(QObject* parent) : QObject(parent) {}

QObject* KsChangeNameModel::appState() const { return state_.data(); }

void KsChangeNameModel::setAppState(QObject* state) {
    state_ = qobject_cast<AppState*>(state);
    Q_EMIT changed();
}

QString KsChangeNameModel::title() const {
    ServerSource* source = state_ ? state_->serverByTag(tag_) : nullptr;
    return QStringLiteral("Your name on ") + (source ? source->name() : QString());
}

void KsChangeNameModel::save(const QString& text) { ksDetached(renaming(text), QStringLiteral("account rename: ")); }

QCoro::Task<void> KsChangeNameModel::renaming(QString text) {
    const QString name = text.trimmed();
    // The saving_ test keeps a second save from starting another rename while the first awaits its
    // answer.
    if (saving_ || name.isEmpty()) co_return;
    if (name == current_ || !state_) {
        Q_EMIT done();
        co_return;
    }
    // The model can be destroyed during the await, so self is tested before a member is touched
    // again.
    QPointer<KsChangeNameModel> self(this);
    saving_ = true;
    error_.reset();
    Q_EMIT changed();
    QCoro::Task<std::optional<QString>> asking = state_->renameKsAccount(state_->serverByTag(tag_), name);
    const std::optional<QString> failure = co_await std::move(asking);
    if (!self) co_return;
    saving_ = false;
    error_ = failure;
    Q_EMIT changed();
    if (!failure) Q_EMIT done();
}

} // namespace app
