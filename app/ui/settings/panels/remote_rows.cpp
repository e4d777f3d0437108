#include "app/ui/settings/panels/remote_rows.h"

#include <QClipboard>
#include <QGuiApplication>

namespace app {

QString remoteStatusText(const RemoteStatus& status) {
    if (const auto* listening = std::get_if<RemoteListening>(&status))
        return QStringLiteral("Listening on 127.0.0.1:") + QString::number(listening->port);
    if (const auto* failed = std::get_if<RemoteFailed>(&status))
        return QStringLiteral("Can\u2019t listen on port %1. Pick another.").arg(failed->port);
    return QStringLiteral("Off");
}

RemoteRowsModel::RemoteRowsModel(QObject* parent) : QObject(parent) {
    copied_.setSingleShot(true);
    copied_.setInterval(copiedMs);
    connect(&copied_, &QTimer::timeout, this, &RemoteRowsModel::changed);
}

QObject* RemoteRowsModel::remote() const { return remote_.data(); }

void RemoteRowsModel::setRemote(QObject* remote) {
    auto* control = qobject_cast<RemoteControl*>(remote);
    if (control == remote_) return;
    if (remote_) disconnect(remote_, nullptr, this, nullptr);
    remote_ = control;
    if (remote_) connect(remote_, &RemoteControl::changed, this, &RemoteRowsModel::changed);
    Q_EMIT changed();
}

QString RemoteRowsModel::statusText() const { return remoteStatusText(remote_ ? remote_->status() : RemoteStatus{}); }

bool RemoteRowsModel::canCopy() const { return remote_ && remote_->urls().has_value(); }

QString RemoteRowsModel::copyLabel() const {
    return copied_.isActive() ? QStringLiteral("Copied") : QStringLiteral("Copy URLs");
}

void RemoteRowsModel::copy() {
    const std::optional<QString> urls = remote_ ? remote_->urls() : std::nullopt;
    if (!urls) return;
    QGuiApplication::clipboard()->setText(*urls);
    copied_.start();
    Q_EMIT changed();
}

} // namespace app
