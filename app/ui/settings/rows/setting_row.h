#pragma once

#include "app/state/settings_enums.h"
#include "app/ui/settings/rows/settings_context.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace app {

class AppSettings;

// How a pick-one row is drawn: a drop-down field, a segmented control, or a grid of cards.
enum class RowKind { drop, seg, cards };

template <>
struct EnumNames<RowKind> {
    static constexpr auto names = std::to_array<const char*>({"drop", "seg", "cards"});
};

// What kind of row a definition is, for the row view that draws it.
enum class RowType { switchRow, choice, number, order, compound, panel, command, fact, control };

// A small notice drawn under a row.
struct SettingNotice {
    QString text;
    QString icon; // a name of the icon set, or empty
    ShownWhen shownWhen;
};

// Why a row cannot be used now: the message under its dimmed text and control, with an
// optional button that runs the action.
struct SettingBlock {
    QString text;
    std::optional<QString> actionLabel;
    std::function<void(AppSettings&)> action;
};

class SettingRowDef;
using SettingRowPtr = std::shared_ptr<const SettingRowDef>;
using RowList = QList<const SettingRowDef*>;

// The fields every row has, in their declared order.
struct RowBase {
    ShownWhen shownWhen;
    QString id;
    QString label;
    std::optional<QString> desc;
    std::function<std::optional<QString>(const SettingsContext&)> descBuilder;
    QStringList keywords;
    QList<SettingNotice> notices;
    QList<SettingRowPtr> children;
    std::function<std::optional<SettingBlock>(const AppSettings&)> blockedWhen;
};

// One row of the settings: an immutable definition whose values live in AppSettings. Value rows
// read through `get` and write through the AppSettings setter of their preference; the others
// draw a view or a fact. UI thread only.
class SettingRowDef {
public:
    explicit SettingRowDef(RowBase base) : base_(std::move(base)) {}
    virtual ~SettingRowDef() = default;
    SettingRowDef(const SettingRowDef&) = delete;
    SettingRowDef& operator=(const SettingRowDef&) = delete;

    virtual RowType type() const = 0;

    const QString& id() const { return base_.id; }
    const QString& label() const { return base_.label; }
    const std::optional<QString>& desc() const { return base_.desc; }
    const QStringList& keywords() const { return base_.keywords; }
    const QList<SettingNotice>& notices() const { return base_.notices; }
    const QList<SettingRowPtr>& children() const { return base_.children; }
    bool shown(const SettingsContext& context) const { return shownBy(base_.shownWhen, context); }
    std::optional<QString> liveDesc(const SettingsContext& context) const;
    std::optional<SettingBlock> blocked(const AppSettings& settings) const;

    // The rows that hold values: the row, then its children's leaves; a compound row gives its
    // parts' leaves instead of itself.
    virtual RowList leaves() const;
    // Every row: the row, (a compound row's parts,) then its children's trees.
    virtual RowList tree() const;
    // What search looks in besides the label: the description and the keywords.
    virtual QStringList searchText() const;
    virtual bool isModified(const AppSettings& settings) const;
    virtual QCoro::Task<void> reset(AppSettings& settings) const;
    // Whether the children apply under the current value.
    virtual bool childrenOn(const AppSettings& settings) const;

protected:
    void appendChildren(RowList& list, bool trees) const;

private:
    RowBase base_;
};

// The first answer of `anchor` for the rows and their children, walked depth first.
std::optional<QString> anchorAmong(const QList<SettingRowPtr>& rows, const QString& rowId);

// An on/off switch.
class SwitchRow final : public SettingRowDef {
public:
    struct Fields {
        std::function<bool(const AppSettings&)> get;
        std::function<QCoro::Task<void>(AppSettings&, bool)> set;
        bool defaultValue = false;
    };
    SwitchRow(RowBase base, Fields fields) : SettingRowDef(std::move(base)), f_(std::move(fields)) {}

    RowType type() const override { return RowType::switchRow; }
    bool value(const AppSettings& settings) const { return f_.get(settings); }
    bool defaultValue() const { return f_.defaultValue; }
    QCoro::Task<void> set(AppSettings& settings, bool on) const { return f_.set(settings, on); }

    bool isModified(const AppSettings& settings) const override { return value(settings) != f_.defaultValue; }
    QCoro::Task<void> reset(AppSettings& settings) const override { return set(settings, f_.defaultValue); }
    bool childrenOn(const AppSettings& settings) const override { return value(settings); }

private:
    Fields f_;
};

// One choice of a pick-one row. Values are compared by equality.
struct SettingOption {
    QVariant value;
    QString label;
    std::optional<SettingView> swatch;               // at the right of its menu line
    std::optional<QString> desc;
    QString icon;                                    // in its segment
    std::function<SettingView(bool selected)> preview; // the picture of its card
};

// One value out of a fixed list. Values are variants: an enum of the settings by its stored name,
// anything else as itself (see `choiceRow`).
class ChoiceRow final : public SettingRowDef {
public:
    struct Fields {
        RowKind kind = RowKind::drop;
        QList<SettingOption> options;
        std::function<QVariant(const AppSettings&)> get;
        std::function<QCoro::Task<void>(AppSettings&, QVariant)> set;
        QVariant defaultValue;
        std::function<std::optional<bool>(const QVariant&)> childrenWhen;
    };
    ChoiceRow(RowBase base, Fields fields) : SettingRowDef(std::move(base)), f_(std::move(fields)) {}

    RowType type() const override { return RowType::choice; }
    RowKind kind() const { return f_.kind; }
    const QList<SettingOption>& options() const { return f_.options; }
    QVariant value(const AppSettings& settings) const { return f_.get(settings); }
    const QVariant& defaultValue() const { return f_.defaultValue; }

    QStringList searchText() const override;
    bool isModified(const AppSettings& settings) const override { return value(settings) != f_.defaultValue; }
    QCoro::Task<void> reset(AppSettings& settings) const override { return f_.set(settings, f_.defaultValue); }
    bool childrenOn(const AppSettings& settings) const override;

    // The label of the first option of that value; the value's text when none has it.
    QString labelOf(const QVariant& value) const;
    // The description of the option that is the current value, when it has one.
    std::optional<QString> descOf(const AppSettings& settings) const;
    // Stores a value of the row's type; throws for a value of another type.
    QCoro::Task<void> pick(AppSettings& settings, const QVariant& value) const;

private:
    Fields f_;
};

// A number changed with a stepper.
class NumberRow final : public SettingRowDef {
public:
    struct Fields {
        std::function<double(const AppSettings&)> get;
        std::function<QCoro::Task<void>(AppSettings&, double)> set;
        double defaultValue = 0;
        double min = 0;
        double max = 0;
        double step = 1;
        QString unit;
        int decimals = 0;
    };
    NumberRow(RowBase base, Fields fields) : SettingRowDef(std::move(base)), f_(std::move(fields)) {}

    RowType type() const override { return RowType::number; }
    double value(const AppSettings& settings) const { return f_.get(settings); }
    QCoro::Task<void> set(AppSettings& settings, double x) const { return f_.set(settings, x); }
    double defaultValue() const { return f_.defaultValue; }
    double min() const { return f_.min; }
    double max() const { return f_.max; }
    double step() const { return f_.step; }
    const QString& unit() const { return f_.unit; }
    int decimals() const { return f_.decimals; }

    bool isModified(const AppSettings& settings) const override { return value(settings) != f_.defaultValue; }
    QCoro::Task<void> reset(AppSettings& settings) const override { return set(settings, f_.defaultValue); }

    // The stepper's text of a number: `decimals` digits, one trailing run of zeros (and a point
    // before it) dropped, the minus sign U+2212.
    QString format(double x) const { return formatNumber(x, f_.decimals); }
    static QString formatNumber(double x, int decimals);

private:
    Fields f_;
};

// An order of a fixed set of values, edited by a compound row's view. Values as in ChoiceRow.
class OrderRow final : public SettingRowDef {
public:
    struct Fields {
        std::function<QVariantList(const AppSettings&)> get;
        std::function<QCoro::Task<void>(AppSettings&, QVariantList)> set;
        QVariantList defaultValue;
    };
    OrderRow(RowBase base, Fields fields) : SettingRowDef(std::move(base)), f_(std::move(fields)) {}

    RowType type() const override { return RowType::order; }
    QVariantList value(const AppSettings& settings) const { return f_.get(settings); }
    const QVariantList& defaultValue() const { return f_.defaultValue; }
    QCoro::Task<void> set(AppSettings& settings, QVariantList order) const { return f_.set(settings, std::move(order)); }

    bool isModified(const AppSettings& settings) const override { return value(settings) != f_.defaultValue; }
    QCoro::Task<void> reset(AppSettings& settings) const override { return set(settings, f_.defaultValue); }

private:
    Fields f_;
};

// A row whose value its parts hold, edited by one view of its own drawn under its label.
class CompoundRow final : public SettingRowDef {
public:
    struct Fields {
        QList<SettingRowPtr> parts;
        ViewBuilder builder;
    };
    CompoundRow(RowBase base, Fields fields) : SettingRowDef(std::move(base)), f_(std::move(fields)) {}

    RowType type() const override { return RowType::compound; }
    const QList<SettingRowPtr>& parts() const { return f_.parts; }
    SettingView view(const SettingsContext& context) const { return viewOf(f_.builder, context); }

    RowList leaves() const override;
    RowList tree() const override;
    bool isModified(const AppSettings& settings) const override;
    QCoro::Task<void> reset(AppSettings& settings) const override;

private:
    Fields f_;
};

// A row that is the whole panel its builder gives; it holds no value.
class PanelRow : public SettingRowDef {
public:
    PanelRow(RowBase base, ViewBuilder builder) : SettingRowDef(std::move(base)), builder_(std::move(builder)) {}

    RowType type() const override { return RowType::panel; }
    SettingView view(const SettingsContext& context) const { return viewOf(builder_, context); }

private:
    ViewBuilder builder_;
};

// One command with its shortcuts; changed while the key map holds an entry for it.
class CommandRow final : public PanelRow {
public:
    CommandRow(RowBase base, ViewBuilder builder, QString commandId)
        : PanelRow(std::move(base), std::move(builder)), commandId_(std::move(commandId)) {}

    RowType type() const override { return RowType::command; }
    const QString& commandId() const { return commandId_; }

    bool isModified(const AppSettings& settings) const override;
    // Removes the command's entry from the key map, and only that one.
    QCoro::Task<void> reset(AppSettings& settings) const override;

private:
    QString commandId_;
};

// A read-only live fact shown at the row's right.
class FactRow final : public SettingRowDef {
public:
    FactRow(RowBase base, std::function<QString(const SettingsContext&)> fact)
        : SettingRowDef(std::move(base)), fact_(std::move(fact)) {}

    RowType type() const override { return RowType::fact; }
    QString fact(const SettingsContext& context) const { return fact_ ? fact_(context) : QString(); }

private:
    std::function<QString(const SettingsContext&)> fact_;
};

// A row whose control at the right is the view its builder gives.
class ControlRow final : public SettingRowDef {
public:
    ControlRow(RowBase base, ViewBuilder builder) : SettingRowDef(std::move(base)), builder_(std::move(builder)) {}

    RowType type() const override { return RowType::control; }
    SettingView view(const SettingsContext& context) const { return viewOf(builder_, context); }

private:
    ViewBuilder builder_;
};

// Values of pick-one and order rows as variants: an enum that has stored names by its name,
// anything else as itself.
template <typename T>
QVariant settingValue(const T& value) {
    if constexpr (std::is_enum_v<T> && requires { EnumNames<T>::names; })
        return toString(value);
    else
        return QVariant::fromValue(value);
}

template <typename T>
std::optional<T> settingValueAs(const QVariant& value) {
    if constexpr (std::is_enum_v<T> && requires { EnumNames<T>::names; }) {
        if (value.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
        return enumFromString<T>(value.toString());
    } else {
        if (value.metaType() != QMetaType::fromType<T>()) return std::nullopt;
        return value.value<T>();
    }
}

// A pick-one option and a pick-one row over values of type T.
template <typename T>
struct OptionOf {
    T value;
    QString label;
    std::optional<SettingView> swatch;
    std::optional<QString> desc;
    QString icon;
    std::function<SettingView(bool selected)> preview;
};

template <typename T>
struct ChoiceOf {
    RowKind kind = RowKind::drop;
    QList<OptionOf<T>> options;
    std::function<T(const AppSettings&)> get;
    std::function<QCoro::Task<void>(AppSettings&, T)> set;
    T defaultValue;
    std::function<std::optional<bool>(const T&)> childrenWhen;
};

template <typename T>
SettingRowPtr choiceRow(RowBase base, ChoiceOf<T> typed) {
    ChoiceRow::Fields fields;
    fields.kind = typed.kind;
    for (const OptionOf<T>& option : typed.options)
        fields.options.append(SettingOption{settingValue(option.value), option.label, option.swatch, option.desc,
                                            option.icon, option.preview});
    fields.get = [get = typed.get](const AppSettings& settings) { return settingValue(get(settings)); };
    fields.set = [set = typed.set, fallback = typed.defaultValue](AppSettings& settings, QVariant value) {
        return set(settings, settingValueAs<T>(value).value_or(fallback));
    };
    fields.defaultValue = settingValue(typed.defaultValue);
    if (typed.childrenWhen)
        fields.childrenWhen = [when = typed.childrenWhen](const QVariant& value) -> std::optional<bool> {
            const std::optional<T> typedValue = settingValueAs<T>(value);
            if (!typedValue) return std::nullopt;
            return when(*typedValue);
        };
    return std::make_shared<ChoiceRow>(std::move(base), std::move(fields));
}

template <typename T>
struct OrderOf {
    std::function<QList<T>(const AppSettings&)> get;
    std::function<QCoro::Task<void>(AppSettings&, QList<T>)> set;
    QList<T> defaultValue;
};

template <typename T>
QVariantList settingValues(const QList<T>& values) {
    QVariantList list;
    for (const T& value : values) list.append(settingValue(value));
    return list;
}

template <typename T>
SettingRowPtr orderRow(RowBase base, OrderOf<T> typed) {
    OrderRow::Fields fields;
    fields.get = [get = typed.get](const AppSettings& settings) { return settingValues(get(settings)); };
    fields.set = [set = typed.set](AppSettings& settings, QVariantList values) {
        QList<T> order;
        for (const QVariant& value : values)
            if (const std::optional<T> typedValue = settingValueAs<T>(value)) order.append(*typedValue);
        return set(settings, std::move(order));
    };
    fields.defaultValue = settingValues(typed.defaultValue);
    return std::make_shared<OrderRow>(std::move(base), std::move(fields));
}

// Small makers for the registry's rows.
inline SettingRowPtr switchRow(RowBase base, SwitchRow::Fields fields) {
    return std::make_shared<SwitchRow>(std::move(base), std::move(fields));
}
inline SettingRowPtr numberRow(RowBase base, NumberRow::Fields fields) {
    return std::make_shared<NumberRow>(std::move(base), std::move(fields));
}
inline SettingRowPtr compoundRow(RowBase base, CompoundRow::Fields fields) {
    return std::make_shared<CompoundRow>(std::move(base), std::move(fields));
}
inline SettingRowPtr panelRow(RowBase base, ViewBuilder builder) {
    return std::make_shared<PanelRow>(std::move(base), std::move(builder));
}
inline SettingRowPtr commandRow(RowBase base, ViewBuilder builder, QString commandId) {
    return std::make_shared<CommandRow>(std::move(base), std::move(builder), std::move(commandId));
}
inline SettingRowPtr factRow(RowBase base, std::function<QString(const SettingsContext&)> fact) {
    return std::make_shared<FactRow>(std::move(base), std::move(fact));
}
inline SettingRowPtr controlRow(RowBase base, ViewBuilder builder) {
    return std::make_shared<ControlRow>(std::move(base), std::move(builder));
}

} // namespace app
