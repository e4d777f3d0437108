/*
 * Turns one facet's options and picks into the chip's texts and its menu. The page hands in the
 * whole state through `show`, and the texts and menu entries are computed from that state on
 * demand. Toggling or clearing leaves `picked_` alone and passes a new set to `choose_`, so the
 * chip changes only once `show` is called again.
 */
#include "app/ui/library/common/facet_chip.h"

#include "app/theme/fx_theme.h"
#include "app/ui/fx/menus/fx_menu_script.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace app {

FacetChip::FacetChip(QString label, std::function<QString(const QString&)> labelOf,
                     std::function<void(QSet<QString>)> choose, QObject* parent)
    : QObject(parent), label_(std::move(label)), labelOf_(std::move(labelOf)), choose_(std::move(choose)) {}

void FacetChip::show(QList<Option> options, QSet<QString> picked, QString unavailable) {
    if (options == options_ && picked == picked_ && unavailable == unavailable_) return;
    options_ = std::move(options);
    picked_ = std::move(picked);
    unavailable_ = std::move(unavailable);
    Q_EMIT changed();
}

QStringList FacetChip::shownPicks() const {
    QStringList shown;
    QSet<QString> among;
    for (const Option& option : options_) {
        if (!picked_.contains(option.key)) continue;
        shown.append(option.key);
        among.insert(option.key);
    }
    QStringList gone;
    for (const QString& key : picked_)
        if (!among.contains(key)) gone.append(key);
    // A set has no order of its own: the picks that left the options come in a steady one.
    std::sort(gone.begin(), gone.end());
    return shown + gone;
}

// The first shown pick may be a key that has left the options; `labelOf_` then names it, and
// without that function the bare key is shown.
QString FacetChip::text() const {
    const QStringList shown = shownPicks();
    if (shown.isEmpty()) return {};
    for (const Option& option : options_)
        if (option.key == shown.first()) return option.label;
    return labelOf_ ? labelOf_(shown.first()) : shown.first();
}

QString FacetChip::count() const {
    return picked_.size() >= 2 ? QStringLiteral("+") + QString::number(picked_.size() - 1) : QString();
}

void FacetChip::toggle(const QString& key) const {
    QSet<QString> next = picked_;
    // `remove` tells whether the key was there, so a key that was not picked is added instead.
    if (!next.remove(key)) next.insert(key);
    if (choose_) choose_(next);
}

QList<FxMenuEntry> FacetChip::menuEntries() const {
    QList<FxMenuEntry> entries;
    // Entries can outlive the chip; the guarded pointer turns null with it, and their taps then do
    // nothing.
    const QPointer<const FacetChip> self(this);
    for (const Option& option : options_) {
        FxMenuEntry line;
        line.label = option.label;
        line.led = FxMenuEntry::Led{FxTheme::standard().colors().accent, 8, picked_.contains(option.key)};
        line.keepOpen = true;
        // The key is copied because `show` may replace `options_` while the entry still exists.
        line.onTap = [self, key = option.key] {
            if (self) self->toggle(key);
        };
        entries.append(line);
    }
    if (!picked_.isEmpty()) {
        entries.append(FxMenuEntry::dividerLine());
        FxMenuEntry clearing;
        clearing.label = QStringLiteral("Clear");
        clearing.icon = QStringLiteral("x");
        clearing.onTap = [self] {
            if (self && self->choose_) self->choose_({});
        };
        entries.append(clearing);
    }
    return entries;
}

QJSValue FacetChip::menu() {
    // An object that no QML engine knows has no engine here, and the result is then an undefined
    // value.
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, menuEntries()) : QJSValue();
}

void FacetChip::clear() {
    if (choose_) choose_({});
}

} // namespace app
