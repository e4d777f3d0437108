/*
 * Feeds the player bar's equalizer button from the equalizer controller and the settings. Both
 * arrive through setStores or directly through setSources, and their changed() signals are passed
 * on so that bound properties read again. Without a controller the button reads as off and not
 * ready.
 */
#include "app/eq/ui/window/eq_bar.h"

#include "app/commands/app_command.h"
#include "app/eq/eq_controller.h"
#include "app/eq/ui/window/eq_popover.h"
#include "app/start/store_tree.h"
#include "app/state/app_settings.h"

#include <QVariantMap>

namespace app {

EqBarState::EqBarState(QObject* parent) : QObject(parent) {}

QObject* EqBarState::stores() const { return stores_; }

void EqBarState::setStores(QObject* stores) {
    if (stores_ || !stores) return;
    stores_ = qobject_cast<StoreTree*>(stores);
    if (!stores_) return;
    Q_EMIT storesChanged();
    setSources(stores_->reachAs<EqController>("EqController"), stores_->reachAs<AppSettings>("AppSettings"));
}

void EqBarState::setSources(EqController* eq, AppSettings* settings) {
    // The old sources are cut off before the pointers are replaced; otherwise they would keep
    // sending changed() here.
    if (eq_) disconnect(eq_, nullptr, this, nullptr);
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    eq_ = eq;
    settings_ = settings;
    if (eq_) connect(eq_, &EqController::changed, this, &EqBarState::changed);
    if (settings_) connect(settings_, &AppSettings::changed, this, &EqBarState::changed);
    Q_EMIT changed();
}

bool EqBarState::ready() const { return !eq_.isNull(); }

bool EqBarState::on() const { return eq_ && eq_->on(); }

QString EqBarState::presetName() const { return eq_ ? eq_->profileFor(eq_->inUse().id).preset() : QString(); }

QString EqBarState::label() const {
    return on() ? QStringLiteral("Equalizer, on. ") + presetName() : QStringLiteral("Equalizer, off");
}

QVariantList EqBarState::tipLines() const {
    // Without settings the hint comes from a default-built key map; a command without a hint
    // leaves the tooltip with no line.
    const std::optional<QString> hint =
        commandHint(QStringLiteral("playback.equalizer"), settings_ ? settings_->keymap() : Keymap());
    if (!hint) return {};
    return {QVariantMap{{QStringLiteral("label"), QStringLiteral("On or off")}, {QStringLiteral("keys"), *hint}}};
}

void EqBarState::open() { EqPopover::shared().show(); }

} // namespace app
