/*
 * Builds the quick menu of the mini equalizer control and carries out its choices. The menu's
 * lines are made afresh from the controller on each call, and menuPoint counts those same lines to
 * place the menu, so the two agree.
 */
#include "app/eq/ui/window/eq_mini.h"

#include "app/eq/eq_controller.h"
#include "app/start/store_tree.h"

#include <QVariantMap>

namespace app {
namespace {

QVariantMap line(const char* kind, const QString& label = {}, bool checked = false) {
    return {{QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("label"), label},
            {QStringLiteral("checked"), checked}};
}

const EqProfile& inUseProfile(const EqController& eq) { return eq.profileFor(eq.inUse().id); }

} // namespace

// The preset in use always comes first, even if the controller has no bands for it. With "Rock" in
// use and "Jazz" and "Rock" recent, all with bands, the result is Rock, Jazz, Flat, Classical.
QStringList eqQuickPresets(const EqController& controller) {
    constexpr qsizetype most = 5;
    QStringList names{inUseProfile(controller).preset()};
    QStringList candidates = controller.recentPresets();
    candidates << QStringLiteral("Flat") << QStringLiteral("Rock") << QStringLiteral("Classical");
    for (const QString& name : candidates) {
        if (names.size() >= most) break;
        if (names.contains(name) || !controller.presetBands(name)) continue;
        names.append(name);
    }
    return names;
}

// For a box at left 1000, top 900, 40 wide, and 7 lines, x is 800 and y is 900 - 280 - 6 = 614.
QPointF eqQuickMenuPoint(QRectF box, int lines) {
    return {box.left() + box.width() - 240, box.top() - (lines * 32 + 56) - 6};
}

EqMiniState::EqMiniState(QObject* parent) : QObject(parent) {}

QObject* EqMiniState::stores() const { return stores_; }

void EqMiniState::setStores(QObject* stores) {
    if (stores_ || !stores) return;
    stores_ = qobject_cast<StoreTree*>(stores);
    if (!stores_) return;
    Q_EMIT storesChanged();
    setController(stores_->reachAs<EqController>("EqController"));
}

QObject* EqMiniState::controller() const { return eq_; }

void EqMiniState::setController(EqController* eq) {
    // Disconnecting first keeps a replaced controller from still triggering updates.
    if (eq_) disconnect(eq_, nullptr, this, nullptr);
    eq_ = eq;
    if (eq_) connect(eq_, &EqController::changed, this, &EqMiniState::changed);
    Q_EMIT storesChanged();
    Q_EMIT changed();
}

bool EqMiniState::on() const { return eq_ && eq_->on(); }

QString EqMiniState::presetName() const { return eq_ ? inUseProfile(*eq_).preset() : QString(); }

QString EqMiniState::toggleLabel() const {
    return on() ? QStringLiteral("Equalizer on, ") + presetName() : QStringLiteral("Equalizer off");
}

QString EqMiniState::presetLabel() const { return QStringLiteral("Equalizer preset, ") + presetName(); }

QVariantList EqMiniState::menuLines() const {
    if (!eq_) return {};
    QVariantList lines{line("switch", QStringLiteral("Equalizer"), eq_->on()), line("header", eq_->inUse().name),
                       line("divider")};
    const QString current = presetName();
    for (const QString& name : eqQuickPresets(*eq_)) lines.append(line("preset", name, name == current));
    lines << line("divider") << line("open", QStringLiteral("Open equalizer\u2026"));
    return lines;
}

QPointF EqMiniState::menuPoint(const QRectF& box) const {
    int count = 0;
    for (const QVariant& entry : menuLines()) {
        const QString kind = entry.toMap().value(QStringLiteral("kind")).toString();
        // Headers and dividers are left out because the fixed 56 in eqQuickMenuPoint does not grow
        // with the count. Five presets plus the switch and "open" make 7.
        if (kind != QLatin1String("divider") && kind != QLatin1String("header")) ++count;
    }
    return eqQuickMenuPoint(box, count);
}

void EqMiniState::toggle() {
    if (eq_) eq_->toggle();
}

void EqMiniState::pick(const QString& name) {
    if (!eq_) return;
    // The output in use is chosen for editing before the preset is applied. Picking a preset also
    // switches on an equalizer that was off.
    eq_->editOutput(eq_->inUse().id);
    eq_->applyPreset(name);
    eq_->setOn(true);
}

} // namespace app
