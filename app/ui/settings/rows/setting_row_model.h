#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/settings/rows/setting_row.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

// What the row view draws of one row definition, read live from the settings: the texts, the
// change mark and the reset, the notices, the block, the control of its kind with its value and
// width, and the row models of its child rows that are shown. Every change goes through the
// definition's setters. Made by the settings dialog (or a panel), which tells it when the
// settings or the stores changed. UI thread only.
class SettingRowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Row models are made by the settings dialog.")
    Q_PROPERTY(QString rowId READ rowId CONSTANT)
    // "switch", "number", "drop", "seg", "cards", "compound", "panel", "command", "fact",
    // "control" or "order".
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString desc READ desc NOTIFY changed) // empty when none
    Q_PROPERTY(bool modified READ modified NOTIFY changed)
    Q_PROPERTY(QVariantList tags READ tags NOTIFY changed) // [{ text, icon }]
    Q_PROPERTY(QString resetTip READ resetTip CONSTANT)  // empty: the kit's own tip
    Q_PROPERTY(QString density READ density NOTIFY changed) // "normal" or "compact" when the view leaves it to the row
    Q_PROPERTY(bool keepResetSlot READ keepResetSlot CONSTANT)
    Q_PROPERTY(bool stacked READ stacked CONSTANT)
    Q_PROPERTY(double controlWidth READ controlWidth NOTIFY changed) // -1: none given
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(QString blockText READ blockText NOTIFY changed)
    Q_PROPERTY(QString blockActionLabel READ blockActionLabel NOTIFY changed) // empty without an action
    Q_PROPERTY(bool switchOn READ switchOn NOTIFY changed)
    Q_PROPERTY(double number READ number NOTIFY changed)
    Q_PROPERTY(double minimum READ minimum CONSTANT)
    Q_PROPERTY(double maximum READ maximum CONSTANT)
    Q_PROPERTY(double step READ step CONSTANT)
    Q_PROPERTY(QString unit READ unit CONSTANT)
    Q_PROPERTY(QString choiceLabel READ choiceLabel NOTIFY changed)
    // [{ label, desc, icon, selected, index, preview: { source, properties } }]
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(double cardMinWidth READ cardMinWidth CONSTANT)
    Q_PROPERTY(QString fact READ fact NOTIFY changed)
    // The view of a compound, panel, command or control row: { source, properties }.
    Q_PROPERTY(QVariantMap view READ view CONSTANT)
    Q_PROPERTY(QList<QObject*> children READ children NOTIFY childrenChanged)
    Q_PROPERTY(bool childrenOn READ childrenOn NOTIFY changed)

public:
    SettingRowModel(SettingRowPtr row, SettingsContext context, QObject* parent = nullptr);
    ~SettingRowModel() override;

    const SettingRowDef& definition() const { return *row_; }
    const SettingRowPtr& pointer() const { return row_; }

    QString rowId() const { return row_->id(); }
    QString kind() const;
    QString label() const { return row_->label(); }
    QString desc() const;
    bool modified() const;
    QVariantList tags() const;
    QString resetTip() const;
    QString density() const;
    bool keepResetSlot() const;
    bool stacked() const { return row_->type() == RowType::compound; }
    double controlWidth() const;
    bool blocked() const { return block_.has_value(); }
    QString blockText() const { return block_ ? block_->text : QString(); }
    QString blockActionLabel() const;
    bool switchOn() const;
    double number() const;
    double minimum() const;
    double maximum() const;
    double step() const;
    QString unit() const;
    QString choiceLabel() const;
    QVariantList options() const;
    double cardMinWidth() const;
    QString fact() const;
    QVariantMap view() const { return view_.toMap(); }
    QList<QObject*> children() const { return children_; }
    bool childrenOn() const;

    // The dialog hands each row the models of its children (all of them, shown or not).
    void setChildModels(QList<SettingRowModel*> models);
    // The settings or the stores changed: read again and say what changed.
    void refresh();

    Q_INVOKABLE void setSwitch(bool on);
    Q_INVOKABLE void setNumber(double value);
    Q_INVOKABLE void pick(int optionIndex);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void runBlockAction();
    Q_INVOKABLE QString format(double value) const;
    // The stepper's commit of typed text: the value it stores, or none (undefined) when the text
    // is no number and the shown value comes back.
    Q_INVOKABLE QVariant commitText(const QString& text) const;
    // A value snapped to the step (halves away from zero) and clamped to the limits.
    Q_INVOKABLE double snap(double value) const;
    // Opens the pick-one menu under the face, right edges aligned, at least `minWidth` wide.
    Q_INVOKABLE void openMenu(QQuickItem* face, double minWidth);
    // The entries of the pick-one menu, for the menu system.
    Q_INVOKABLE QJSValue menuEntries();

    QList<FxMenuEntry> menu();

Q_SIGNALS:
    void changed();
    void childrenChanged();

private:
    void run(QCoro::Task<void> task);

    SettingRowPtr row_;
    SettingsContext context_;
    SettingView view_;
    QList<SettingRowModel*> allChildren_;
    QList<QObject*> children_;
    std::optional<SettingBlock> block_;
    // What was last told to the view, so that a refresh that changes nothing tells nothing.
    QVariantList shown_;
};

// The tip on a row's reset button; none gives the kit's own.
std::optional<QString> settingResetTip(const SettingRowDef& row);

} // namespace app
