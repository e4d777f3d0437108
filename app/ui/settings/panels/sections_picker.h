#pragma once

#include "app/ui/settings/rows/setting_row.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

class AppSettings;

// What a sections picker orders and switches: the order row over every item, each item's switch
// row (its label and description are the item's name and description), and the accessible name
// of an item's switch made from that name.
struct SectionsPickerDef {
    std::shared_ptr<const OrderRow> order;
    QList<std::pair<QVariant, std::shared_ptr<const SwitchRow>>> shown; // by item value
    std::function<QString(const QString& name)> switchLabelFor;
};

// One line of the picker, in the current order.
struct SectionLine {
    QVariant item;
    QString label;
    std::optional<QString> desc;
    QString switchLabel;
    bool on = true;
    bool first = false;
    bool canMoveUp = false;
    bool canMoveDown = false;
};

// The lines of the picker in the order the settings hold; an item of the order without a switch
// row is left out.
QList<SectionLine> sectionLines(const SectionsPickerDef& picker, const AppSettings& settings);

// Moves the item at `from` to `to` (both counted in the final order) and stores the new order;
// `to` outside the list, or equal to `from`, changes nothing.
QCoro::Task<void> moveSection(const SectionsPickerDef& picker, AppSettings& settings, int from, int to);

// Where a line dragged from `from` lands when dropped with its centre at `droppedCentre`: between
// the other lines whose centres (`centres`, one per line in the current order) are above it and
// those below.
int sectionDropPosition(const QList<double>& centres, int from, double droppedCentre);

// The picker's view-model: the lines as the QML draws them, live from the settings, and the
// picker's actions. Made by SectionsPicker.qml over the definition its compound row hands it.
// UI thread only.
class SectionsPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The definition, as the row's view hands it (a std::shared_ptr<const SectionsPickerDef>).
    Q_PROPERTY(QVariant picker READ picker WRITE setPicker NOTIFY changed)
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    // [{ key, label, desc, switchLabel, on, first, canMoveUp, canMoveDown }]
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)

public:
    explicit SectionsPickerModel(QObject* parent = nullptr);

    QVariant picker() const;
    void setPicker(const QVariant& picker);
    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    QVariantList lines() const;

    // Works directly on settings, for a picker made without a store tree.
    void setSettings(AppSettings* settings);

    Q_INVOKABLE void setShown(int index, bool on);
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void moveUp(int index) { move(index, index - 1); }
    Q_INVOKABLE void moveDown(int index) { move(index, index + 1); }
    // Drops the line dragged from `from` with its centre at `centre`, given every line's centre.
    Q_INVOKABLE void drop(int from, const QVariantList& centres, double centre);

Q_SIGNALS:
    void changed();

private:
    void run(QCoro::Task<void> task);

    std::shared_ptr<const SectionsPickerDef> picker_;
    QPointer<QObject> stores_;
    QPointer<AppSettings> settings_;
};

} // namespace app

Q_DECLARE_METATYPE(std::shared_ptr<const app::SectionsPickerDef>)
