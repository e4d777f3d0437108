/*
 * Adapts one settings row definition to properties and calls that QML can use. The getters read
 * the current value from the settings through the definition, except the block, which is cached,
 * and the view, which is built once. Edits go the other way: setSwitch(), setNumber(), pick() and
 * reset() get a task from the definition and run() starts it without waiting. No setter updates
 * the view itself, so a new value shows only once the owner calls refresh(), which compares a
 * snapshot of the getters with the last one and signals when they differ.
 */
#include "app/ui/settings/rows/setting_row_model.h"

#include "app/state/app_settings.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/settings/kit/kit_rules.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace app {

namespace {

const ChoiceRow* asChoice(const SettingRowDef& row) { return dynamic_cast<const ChoiceRow*>(&row); }
const NumberRow* asNumber(const SettingRowDef& row) { return dynamic_cast<const NumberRow*>(&row); }
const SwitchRow* asSwitch(const SettingRowDef& row) { return dynamic_cast<const SwitchRow*>(&row); }

// The row stays alive until its write has been stored, whatever becomes of its dialog.
QCoro::Task<void> holdingRow(SettingRowPtr row, QCoro::Task<void> write) {
    // Both parameters are taken by value and so live in the coroutine frame. A reference to the
    // row could dangle once the write suspends and the model is deleted.
    co_await std::move(write);
}

} // namespace

// Tries the row classes in turn. A number row with default 5, formatted as "5", and unit "ms"
// gives "Reset to 5 ms"; without a unit the trailing space is left out too.
std::optional<QString> settingResetTip(const SettingRowDef& row) {
    const QString to = QStringLiteral("Reset to ");
    if (const SwitchRow* on = asSwitch(row))
        return to + (on->defaultValue() ? QStringLiteral("on") : QStringLiteral("off"));
    if (const ChoiceRow* choice = asChoice(row)) return to + choice->labelOf(choice->defaultValue());
    if (const NumberRow* number = asNumber(row)) {
        QString text = to + number->format(number->defaultValue());
        if (!number->unit().isEmpty()) text += u' ' + number->unit();
        return text;
    }
    if (const auto* compound = dynamic_cast<const CompoundRow*>(&row)) {
        QStringList labels;
        for (const SettingRowPtr& part : compound->parts())
            if (const ChoiceRow* choice = asChoice(*part)) labels.append(choice->labelOf(choice->defaultValue()));
        // Only choice parts add a label, so a compound made of other parts would otherwise end up
        // with a bare "Reset to ".
        if (labels.isEmpty()) return std::nullopt;
        return to + labels.join(QStringLiteral(" · "));
    }
    return std::nullopt;
}

SettingRowModel::SettingRowModel(SettingRowPtr row, SettingsContext context, QObject* parent)
    : QObject(parent), row_(std::move(row)), context_(context) {
    // The view is built here once and refresh() leaves it alone, which is what lets the property
    // be CONSTANT.
    if (const auto* compound = dynamic_cast<const CompoundRow*>(row_.get())) view_ = compound->view(context_);
    else if (const auto* panel = dynamic_cast<const PanelRow*>(row_.get())) view_ = panel->view(context_);
    else if (const auto* control = dynamic_cast<const ControlRow*>(row_.get())) view_ = control->view(context_);
    // Read now so that blocked() answers correctly before the first refresh(). shown_ stays empty,
    // so that first refresh() always emits changed().
    if (context_.settings) block_ = row_->blocked(*context_.settings);
}

SettingRowModel::~SettingRowModel() = default;

QString SettingRowModel::kind() const {
    switch (row_->type()) {
    case RowType::switchRow: return QStringLiteral("switch");
    case RowType::number: return QStringLiteral("number");
    // The one type that maps to several kinds. The cast is used unchecked: a definition that
    // reports RowType::choice must be a ChoiceRow.
    case RowType::choice: return toString(asChoice(*row_)->kind());
    case RowType::order: return QStringLiteral("order");
    case RowType::compound: return QStringLiteral("compound");
    case RowType::panel: return QStringLiteral("panel");
    case RowType::command: return QStringLiteral("command");
    case RowType::fact: return QStringLiteral("fact");
    case RowType::control: return QStringLiteral("control");
    }
    return QStringLiteral("order");
}

// The first text found wins: the live one, then that of the picked option, then the fixed one.
// Cards skip the second step; options() carries each option's own desc.
QString SettingRowModel::desc() const {
    if (std::optional<QString> live = row_->liveDesc(context_)) return *live;
    if (const ChoiceRow* choice = asChoice(*row_); choice && choice->kind() != RowKind::cards && context_.settings)
        if (std::optional<QString> picked = choice->descOf(*context_.settings)) return *picked;
    return row_->desc().value_or(QString());
}

bool SettingRowModel::modified() const { return context_.settings && row_->isModified(*context_.settings); }

QVariantList SettingRowModel::tags() const {
    QVariantList list;
    for (const SettingNotice& notice : row_->notices())
        if (shownBy(notice.shownWhen, context_))
            list.append(QVariantMap{{QStringLiteral("text"), notice.text}, {QStringLiteral("icon"), notice.icon}});
    return list;
}

QString SettingRowModel::resetTip() const { return settingResetTip(*row_).value_or(QString()); }

QString SettingRowModel::density() const {
    return !desc().isEmpty() || !tags().isEmpty() ? QStringLiteral("normal") : QStringLiteral("compact");
}

bool SettingRowModel::keepResetSlot() const {
    // Goes by the type alone and not by modified(), so the answer holds for the life of the row
    // and the property can be CONSTANT.
    switch (row_->type()) {
    case RowType::switchRow:
    case RowType::number:
    case RowType::choice:
    case RowType::compound: return true;
    default: return false;
    }
}

double SettingRowModel::controlWidth() const {
    switch (row_->type()) {
    case RowType::switchRow: return 36;
    case RowType::number: return 168;
    case RowType::choice: {
        const ChoiceRow& choice = *asChoice(*row_);
        if (choice.kind() == RowKind::drop) return 220;
        if (choice.kind() == RowKind::cards) return -1;
        // One label and one icon flag are added per option, so the two lists match by index.
        QStringList labels;
        QList<bool> icons;
        for (const SettingOption& option : choice.options()) {
            labels.append(option.label);
            icons.append(!option.icon.isEmpty());
        }
        return kitRules::segWidthOf(labels, icons);
    }
    // The width follows the live text, so it can change at a refresh(), unlike the fixed widths
    // above.
    case RowType::fact: return kitRules::factWidth(fact());
    default: return -1;
    }
}

QString SettingRowModel::blockActionLabel() const {
    if (!block_ || !block_->action) return {};
    return block_->actionLabel.value_or(QString());
}

// Like the value getters below, this gives a neutral answer for a row of another kind or without
// settings, because refresh() calls them on every row whatever its kind.
bool SettingRowModel::switchOn() const {
    const SwitchRow* on = asSwitch(*row_);
    return on && context_.settings && on->value(*context_.settings);
}

double SettingRowModel::number() const {
    const NumberRow* number = asNumber(*row_);
    return number && context_.settings ? number->value(*context_.settings) : 0;
}

double SettingRowModel::minimum() const {
    const NumberRow* number = asNumber(*row_);
    return number ? number->min() : 0;
}

double SettingRowModel::maximum() const {
    const NumberRow* number = asNumber(*row_);
    return number ? number->max() : 0;
}

double SettingRowModel::step() const {
    const NumberRow* number = asNumber(*row_);
    return number ? number->step() : 1;
}

QString SettingRowModel::unit() const {
    const NumberRow* number = asNumber(*row_);
    return number ? number->unit() : QString();
}

QString SettingRowModel::choiceLabel() const {
    const ChoiceRow* choice = asChoice(*row_);
    if (!choice || !context_.settings) return {};
    return choice->labelOf(choice->value(*context_.settings));
}

QVariantList SettingRowModel::options() const {
    const ChoiceRow* choice = asChoice(*row_);
    if (!choice) return {};
    // Without settings this is an invalid QVariant, so an option that holds a real value is not
    // marked as selected.
    const QVariant current = context_.settings ? choice->value(*context_.settings) : QVariant();
    QVariantList list;
    int index = 0;
    for (const SettingOption& option : choice->options()) {
        const bool selected = option.value == current;
        // The preview is built for the selected state on each read. As it is part of the returned
        // list, a preview that differs is enough to make refresh() emit changed().
        const SettingView preview = option.preview ? option.preview(selected) : SettingView();
        list.append(QVariantMap{{QStringLiteral("label"), option.label},
                                {QStringLiteral("desc"), option.desc.value_or(QString())},
                                {QStringLiteral("icon"), option.icon},
                                {QStringLiteral("selected"), selected},
                                {QStringLiteral("index"), index++},
                                {QStringLiteral("preview"), preview.toMap()}});
    }
    return list;
}

double SettingRowModel::cardMinWidth() const {
    const ChoiceRow* choice = asChoice(*row_);
    return choice && choice->options().size() <= 2 ? 220 : 170;
}

QString SettingRowModel::fact() const {
    const auto* fact = dynamic_cast<const FactRow*>(row_.get());
    return fact ? fact->fact(context_) : QString();
}

bool SettingRowModel::childrenOn() const { return !context_.settings || row_->childrenOn(*context_.settings); }

void SettingRowModel::setChildModels(QList<SettingRowModel*> models) {
    // Plain pointers that this class never deletes. refresh() dereferences each of them, so a
    // model must stay alive for as long as it is in this list.
    allChildren_ = std::move(models);
    refresh();
}

void SettingRowModel::refresh() {
    // Must come before the snapshot below, since blocked(), blockText() and blockActionLabel()
    // read this cached block and not the settings.
    if (context_.settings) block_ = row_->blocked(*context_.settings);
    QList<QObject*> drawn;
    // Picks the shown children in their given order but does not refresh them; each child model
    // needs its own refresh() call.
    for (SettingRowModel* child : allChildren_)
        if (child->definition().shown(context_)) drawn.append(child);
    if (drawn != children_) {
        // Stored before the signal, so a handler that reads children() gets the new list.
        children_ = drawn;
        Q_EMIT childrenChanged();
    }
    // Holds the getters whose properties notify through changed(). A new property of that sort
    // must be added here, or a change in it alone would go unsignalled.
    const QVariantList now{desc(),        modified(), tags(),        blocked(),     blockText(),   blockActionLabel(),
                           switchOn(),    number(),   choiceLabel(), options(),     fact(),        childrenOn(),
                           controlWidth()};
    if (now != shown_) {
        // Stored before the signal as well: a handler that calls refresh() again finds nothing
        // new, and the calls do not recurse without end.
        shown_ = now;
        Q_EMIT changed();
    }
}

void SettingRowModel::run(QCoro::Task<void> task) {
    ks::runDetached(holdingRow(row_, std::move(task)), QStringLiteral("settings: ") + row_->id() + QStringLiteral(": "));
}

void SettingRowModel::setSwitch(bool on) {
    if (const SwitchRow* row = asSwitch(*row_); row && context_.settings && !blocked()) run(row->set(*context_.settings, on));
}

void SettingRowModel::setNumber(double value) {
    const NumberRow* row = asNumber(*row_);
    if (!row || !context_.settings || blocked()) return;
    // Snapped here too, so the view may pass a raw value, for instance from a drag, and what is
    // stored still fits the step and the limits.
    run(row->set(*context_.settings, kitRules::stepperSnap(value, row->step(), row->min(), row->max())));
}

void SettingRowModel::pick(int optionIndex) {
    const ChoiceRow* row = asChoice(*row_);
    // With three options, indexes 0 to 2 are accepted, while -1 and 3 do nothing.
    if (!row || !context_.settings || blocked() || optionIndex < 0 || optionIndex >= row->options().size()) return;
    run(row->pick(*context_.settings, row->options().at(optionIndex).value));
}

void SettingRowModel::reset() {
    // A block does not stop a reset; only missing settings or a value that is already the default
    // do.
    if (context_.settings && modified()) run(row_->reset(*context_.settings));
}

void SettingRowModel::runBlockAction() {
    if (block_ && block_->action && context_.settings) block_->action(*context_.settings);
}

QString SettingRowModel::format(double value) const {
    const NumberRow* row = asNumber(*row_);
    return row ? row->format(value) : NumberRow::formatNumber(value, 0);
}

// Only works out the value and stores nothing. Passing the result to setNumber() snaps it by the
// same rule.
QVariant SettingRowModel::commitText(const QString& text) const {
    const NumberRow* row = asNumber(*row_);
    const std::optional<double> read = kitRules::stepperRead(text);
    if (!row || !read) return {};
    return kitRules::stepperSnap(*read, row->step(), row->min(), row->max());
}

double SettingRowModel::snap(double value) const {
    const NumberRow* row = asNumber(*row_);
    if (!row) return value;
    return kitRules::stepperSnap(value, row->step(), row->min(), row->max());
}

void SettingRowModel::openMenu(QQuickItem* face, double minWidth) {
    if (!face) return;
    FxMenuHost::instance().showBelow(face, menuEntries(),
                                     {{QStringLiteral("alignRight"), true}, {QStringLiteral("minWidth"), minWidth}});
}

// Builds the entries from the value at the time of the call, so the radio mark is fixed in a menu
// that is already open. Other kinds of row give an empty list.
QList<FxMenuEntry> SettingRowModel::menu() {
    const ChoiceRow* choice = asChoice(*row_);
    if (!choice || !context_.settings) return {};
    const QVariant current = choice->value(*context_.settings);
    QList<FxMenuEntry> entries;
    // The entries can outlive this model, so each tap checks the guarded pointer before it picks.
    QPointer<SettingRowModel> self(this);
    int index = 0;
    for (const SettingOption& option : choice->options()) {
        FxMenuEntry entry;
        entry.label = option.label;
        if (option.value == choice->defaultValue()) entry.label += QStringLiteral("  · default");
        entry.radio = option.value == current;
        if (option.swatch) {
            entry.trailingSource = option.swatch->source;
            entry.trailingProperties = option.swatch->properties;
        }
        // The index is captured by value, as the counter moves on with the loop. It is the
        // option's position, which is what pick() expects.
        entry.onTap = [self, index] {
            if (self) self->pick(index);
        };
        entries.append(entry);
        ++index;
    }
    return entries;
}

QJSValue SettingRowModel::menuEntries() {
    // Null until the object is tied to a QML engine; the result is then undefined.
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, menu());
}

} // namespace app
