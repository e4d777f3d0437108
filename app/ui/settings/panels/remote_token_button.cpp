#include "app/ui/settings/panels/remote_token_button.h"

#include "app/commands/remote_control.h"
#include "ks_core/base/detached_task.h"

namespace app {

RemoteTokenButtonModel::RemoteTokenButtonModel(QObject* parent) : QObject(parent) {}

QObject* RemoteTokenButtonModel::remote() const { return remote_.data(); }

void RemoteTokenButtonModel::setRemote(QObject* remote) {
    auto* control = qobject_cast<RemoteControl*>(remote);
    if (control == remote_) return;
    if (remote_) disconnect(remote_, nullptr, this, nullptr);
    remote_ = control;
    if (remote_) connect(remote_, &RemoteControl::changed, this, &RemoteTokenButtonModel::changed);
    Q_EMIT changed();
}

bool RemoteTokenButtonModel::enabled() const {
    return remote_ && std::holds_alternative<RemoteListening>(remote_->status());
}

void RemoteTokenButtonModel::renew() {
    if (!enabled()) return;
    // A failure of the secret store keeps the old token; the log names the failure, never a token.
    ks::runDetached(remote_->renewToken(), QStringLiteral("remote control: a new token could not be made: "));
}

} // namespace app
