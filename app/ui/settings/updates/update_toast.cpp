/*
 * Turns the updater's state and version into the toast's texts and its one action. The look is
 * worked out anew on every read, so nothing but the dismissed key is stored, and the updater's
 * change signal is passed on for QML to read again. Showing, dismissing and pressing all go by the
 * updater's current state.
 */
#include "app/ui/settings/updates/update_toast.h"

#include "app/start/store_tree.h"
#include "ks_core/base/detached_task.h"

namespace app {

namespace {

QString stateName(UpdateState state) {
    switch (state) {
    case UpdateState::available: return QStringLiteral("available");
    case UpdateState::downloading: return QStringLiteral("downloading");
    case UpdateState::downloaded: return QStringLiteral("downloaded");
    default: return {};
    }
}

} // namespace

std::optional<UpdateToastLook> updateToastLook(UpdateState state, const QString& latest) {
    // Version and state together identify a toast: dismissing "2.1:available" does not hide
    // "2.1:downloaded". The percentage is left out, so download progress does not bring back a
    // dismissed toast.
    const QString key = latest + QStringLiteral(":") + stateName(state);
    switch (state) {
    case UpdateState::available:
        return UpdateToastLook{key, QStringLiteral("Version %1 is available").arg(latest),
                               QStringLiteral("Automatic updates are off. Updating downloads it and restarts Kestrand."),
                               QStringLiteral("cloud"), QStringLiteral("Update now")};
    case UpdateState::downloading:
        return UpdateToastLook{key, QStringLiteral("Downloading version %1").arg(latest),
                               QStringLiteral("Downloading in the background. You can keep listening."), QString(), QString()};
    case UpdateState::downloaded:
        return UpdateToastLook{key, QStringLiteral("Version %1 is ready").arg(latest),
                               QStringLiteral("Restart to finish, or it installs next time you quit."), QStringLiteral("cloud"),
                               QStringLiteral("Restart now")};
    default:
        return std::nullopt;
    }
}

UpdateToastModel::UpdateToastModel(QObject* parent) : QObject(parent) {}

void UpdateToastModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    // An object of another type counts as null here. An unchanged tree returns early and leaves
    // the current updater connected.
    if (tree == stores_) return;
    stores_ = tree;
    setUpdater(tree ? tree->reachAs<Updater>("Updater") : nullptr);
}

void UpdateToastModel::setUpdater(Updater* updater) {
    // The old updater may live on, and its signals would still reach this model.
    if (updater_) disconnect(updater_, nullptr, this, nullptr);
    updater_ = updater;
    if (updater_) connect(updater_, &Updater::changed, this, &UpdateToastModel::changed);
    Q_EMIT changed();
}

std::optional<UpdateToastLook> UpdateToastModel::look() const {
    if (!updater_) return std::nullopt;
    return updateToastLook(updater_->state(), updater_->version());
}

bool UpdateToastModel::shown() const {
    const std::optional<UpdateToastLook> now = look();
    return now && now->key != dismissed_;
}

void UpdateToastModel::dismiss() {
    const std::optional<UpdateToastLook> now = look();
    // With no toast to dismiss, an earlier dismissal is kept.
    if (!now) return;
    dismissed_ = now->key;
    Q_EMIT changed();
}

void UpdateToastModel::press() {
    if (!updater_) return;
    // The state is read at the press, not when the button was drawn; while downloading, a press
    // does nothing.
    if (updater_->state() == UpdateState::downloaded) updater_->restartNow();
    else if (updater_->state() == UpdateState::available) ks::runDetached(updater_->updateNow(), QStringLiteral("update: "));
}

} // namespace app
