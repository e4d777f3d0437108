/*
 * Derives a pin control's enabled state and tips from two flags, a noun and the pin setting.
 * setStores() looks up the settings and hands them to setSettings(), which forwards their changes
 * through the shared changed() signal.
 */
#include "app/ui/now_playing/lyrics/pin_button_model.h"

#include "app/state/app_settings.h"
#include "app/start/store_tree.h"

namespace app {

PinButtonModel::PinButtonModel(QObject* parent) : QObject(parent) {}

QObject* PinButtonModel::stores() const { return stores_.data(); }

void PinButtonModel::setStores(QObject* stores) {
    // An object of another type casts to null, which also clears the settings.
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setSettings(tree ? qobject_cast<AppSettings*>(tree->reach(QStringLiteral("AppSettings"))) : nullptr);
}

void PinButtonModel::setSettings(AppSettings* settings) {
    if (settings == settings_) return;
    // Without this, settings no longer in use would still trigger changed().
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = settings;
    if (settings_) connect(settings_, &AppSettings::changed, this, &PinButtonModel::changed);
    Q_EMIT changed();
}

void PinButtonModel::setNoun(const QString& noun) {
    if (noun == noun_) return;
    noun_ = noun;
    Q_EMIT changed();
}

void PinButtonModel::setPinned(bool pinned) {
    if (pinned == pinned_) return;
    pinned_ = pinned;
    Q_EMIT changed();
}

void PinButtonModel::setCanPin(bool canPin) {
    if (canPin == canPin_) return;
    canPin_ = canPin;
    Q_EMIT changed();
}

QString PinButtonModel::tip() const {
    // Disabled means neither pinned nor able to pin, so this comes first. With the noun "queue"
    // the three tips are "Widen the window to pin the queue", "Unpin queue" and "Pin queue open".
    if (!enabled()) return QStringLiteral("Widen the window to pin the ") + noun_;
    if (pinned_) return QStringLiteral("Unpin ") + noun_;
    return QStringLiteral("Pin ") + noun_ + QStringLiteral(" open");
}

QString PinButtonModel::tipDetail() const {
    if (enabled() || !settings_ || !settings_->queuePinned()) return {};
    return QStringLiteral("It pins again by itself when there is room.");
}

} // namespace app
