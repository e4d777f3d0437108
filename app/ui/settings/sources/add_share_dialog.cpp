/*
 * A thin coroutine wrapper around AppState::addShare: add starts the work detached and returns at
 * once, and adding carries the outcome back into the properties.
 */
#include "app/ui/settings/sources/add_share_dialog.h"

#include "app/sources/app_state.h"
#include "app/ui/settings/rows/platform_wording.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/shares/share_connect.h"

namespace app {

AddShareModel::AddShareModel(QObject* parent) : QObject(parent) {}

QObject* AddShareModel::appState() const { return state_.data(); }

void AddShareModel::setAppState(QObject* state) {
    state_ = qobject_cast<AppState*>(state);
    Q_EMIT changed();
}

QString AddShareModel::help() const { return platformWording().shareHelp; }

QString AddShareModel::exampleAddress() { return QStringLiteral("\\\\nas\\Music"); }

void AddShareModel::add(const QString& address, const QString& user, const QString& password) {
    ks::runDetached(adding(address, user, password), QStringLiteral("share add: "));
}

// The arguments are taken by value so that the coroutine owns them across the co_await; the
// strings that add received by reference may be gone by then.
QCoro::Task<void> AddShareModel::adding(QString address, QString user, QString password) {
    if (busy_ || !state_) co_return;
    QPointer<AddShareModel> self(this);
    busy_ = true;
    error_.clear();
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        // The address loses its outer spaces, while user and password go on exactly as typed.
        QCoro::Task<void> share = state_->addShare(address.trimmed(), password, user);
        co_await std::move(share);
    } catch (const std::exception& error) {
        failure = ks::messageOf(error);
    }
    // The dialog may have gone while the share answered.
    if (!self) co_return;
    // The flag falls before the signals, so a handler of added may start another add without being
    // refused.
    busy_ = false;
    if (failure) error_ = *failure;
    Q_EMIT changed();
    if (!failure) Q_EMIT added();
}

} // namespace app
