/*
 * Holds the shared behaviour of the settings rows and the parts of the row kinds too long for the
 * header. The base class supplies defaults for a row without a value: never modified, a reset that
 * does nothing, children that apply. Value rows override these and read and write through
 * AppSettings, so no row stores a current value itself. Two traversals run through the tree:
 * leaves for counting and resetting values, where a compound row gives way to its parts, and trees
 * for search, where it appears as well.
 */
#include "app/ui/settings/rows/setting_row.h"

#include "app/state/app_settings.h"
#include "ks_core/base/error.h"

#include <cmath>

namespace app {

QVariantMap SettingView::toMap() const {
    return {{QStringLiteral("source"), source}, {QStringLiteral("properties"), properties}};
}

// Only a definite false hides: a missing test and a test without an answer both count as shown.
bool shownBy(const ShownWhen& test, const SettingsContext& context) {
    if (!test) return true;
    return test(context).value_or(true);
}

// An empty std::function throws when called, so a row without a builder gets a default view here
// instead.
SettingView viewOf(const ViewBuilder& builder, const SettingsContext& context) {
    return builder ? builder(context) : SettingView();
}

std::optional<QString> SettingRowDef::liveDesc(const SettingsContext& context) const {
    if (!base_.descBuilder) return std::nullopt;
    return base_.descBuilder(context);
}

std::optional<SettingBlock> SettingRowDef::blocked(const AppSettings& settings) const {
    if (!base_.blockedWhen) return std::nullopt;
    return base_.blockedWhen(settings);
}

// The calls on the children are virtual, so a compound child expands in its own way in either
// walk.
void SettingRowDef::appendChildren(RowList& list, bool trees) const {
    for (const SettingRowPtr& child : base_.children) list.append(trees ? child->tree() : child->leaves());
}

RowList SettingRowDef::leaves() const {
    RowList list{this};
    appendChildren(list, false);
    return list;
}

RowList SettingRowDef::tree() const {
    RowList list{this};
    appendChildren(list, true);
    return list;
}

QStringList SettingRowDef::searchText() const {
    QStringList texts;
    if (base_.desc) texts.append(*base_.desc);
    texts.append(base_.keywords);
    return texts;
}

bool SettingRowDef::isModified(const AppSettings&) const { return false; }

QCoro::Task<void> SettingRowDef::reset(AppSettings&) const { co_return; }

bool SettingRowDef::childrenOn(const AppSettings&) const { return true; }

// A part answers with the id of its compound row, since it has no row of its own to go to, while a
// child answers with its own id through the recursion. If compound "a" has part "b" and child "c",
// then "b" gives "a" and "c" gives "c".
std::optional<QString> anchorAmong(const QList<SettingRowPtr>& rows, const QString& rowId) {
    for (const SettingRowPtr& row : rows) {
        if (row->id() == rowId) return row->id();
        if (const auto* compound = dynamic_cast<const CompoundRow*>(row.get())) {
            for (const SettingRowPtr& part : compound->parts())
                for (const SettingRowDef* leaf : part->leaves())
                    if (leaf->id() == rowId) return row->id();
        }
        if (std::optional<QString> found = anchorAmong(row->children(), rowId)) return found;
    }
    return std::nullopt;
}

// The option labels are added so that a search for a choice finds the row that offers it.
QStringList ChoiceRow::searchText() const {
    QStringList texts = SettingRowDef::searchText();
    for (const SettingOption& option : f_.options) texts.append(option.label);
    return texts;
}

// As with shownBy, no test or no answer leaves the children on; choiceRow gives no answer for a
// value it cannot convert to its type.
bool ChoiceRow::childrenOn(const AppSettings& settings) const {
    if (!f_.childrenWhen) return true;
    return f_.childrenWhen(value(settings)).value_or(true);
}

QString ChoiceRow::labelOf(const QVariant& value) const {
    for (const SettingOption& option : f_.options)
        if (option.value == value) return option.label;
    return value.toString();
}

std::optional<QString> ChoiceRow::descOf(const AppSettings& settings) const {
    const QVariant current = value(settings);
    for (const SettingOption& option : f_.options)
        if (option.value == current) return option.desc;
    return std::nullopt;
}

// Not a coroutine itself, so a wrong type throws at the call, before any task exists to await.
// Only the type is checked, not whether the value is among the options.
QCoro::Task<void> ChoiceRow::pick(AppSettings& settings, const QVariant& value) const {
    if (value.metaType() != f_.defaultValue.metaType())
        throw ks::Error(QStringLiteral("The setting “%1” cannot take that value.").arg(label()));
    return f_.set(settings, value);
}

QString NumberRow::formatNumber(double x, int decimals) {
    QString text = QString::number(x, 'f', std::max(0, decimals));
    // Zeros may go only after a decimal point: with no decimals, "100" must stay whole. With two,
    // 1.5 goes from "1.50" to "1.5", and 2 from "2.00" through "2." to "2".
    if (decimals > 0) {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == u'0') --end;
        if (end > 0 && text.at(end - 1) == u'.') --end;
        text.truncate(end);
    }
    // A number that rounds to zero has no sign.
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    // Comes after the test for "-0", which looks for the ASCII hyphen; -0.04 with one decimal is
    // "-0.0", then "-0", then "0".
    const qsizetype minus = text.indexOf(u'-');
    if (minus >= 0) text.replace(minus, 1, QChar(0x2212));
    return text;
}

RowList CompoundRow::leaves() const {
    RowList list;
    for (const SettingRowPtr& part : f_.parts) list.append(part->leaves());
    appendChildren(list, false);
    return list;
}

RowList CompoundRow::tree() const {
    RowList list{this};
    for (const SettingRowPtr& part : f_.parts) list.append(part->tree());
    appendChildren(list, true);
    return list;
}

bool CompoundRow::isModified(const AppSettings& settings) const {
    for (const SettingRowPtr& part : f_.parts)
        if (part->isModified(settings)) return true;
    return false;
}

QCoro::Task<void> CompoundRow::reset(AppSettings& settings) const {
    // The parts are held here, so the reset goes on whatever becomes of this row.
    const QList<SettingRowPtr> parts = f_.parts;
    // One part at a time: the next reset starts after the previous has finished, and an exception
    // from one leaves the later parts as they were. The row's children are not reset here.
    for (const SettingRowPtr& part : parts) {
        QCoro::Task<void> step = part->reset(settings);
        co_await std::move(step);
    }
}

bool CommandRow::isModified(const AppSettings& settings) const { return settings.keymap().contains(commandId_); }

QCoro::Task<void> CommandRow::reset(AppSettings& settings) const {
    // Works on a copy and stores the whole map back, which keeps the entries of the other
    // commands.
    Keymap keymap = settings.keymap();
    keymap.erase(commandId_);
    return settings.setKeymap(std::move(keymap));
}

} // namespace app
