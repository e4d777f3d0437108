#pragma once

#include "app/ui/settings/rows/setting_row.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

class AppSettings;
class SettingRowModel;

// What the mini player's position picker edits: the corner row, and the screen row where the
// computer has two displays or more.
struct MiniPositionDef {
    SettingRowPtr corner;
    SettingRowPtr screen; // none with one display
};

// The caption under the picture: the corner's label, then " · " and the screen's label (or "the
// main window’s screen" for the empty id) when there is a screen row.
QString miniPositionCaption(const MiniPositionDef& picker, const AppSettings& settings);
// The line under "Preview".
QString miniPositionNote(bool screenRow);
// Whether the controls stand beside the picture (else under it) at that width.
bool miniPositionSideBySide(double width);

// The picker's view-model: the corners with the chosen one, the caption, the screen heading's
// changed mark and the screen row's own model for its menu, live from the settings. Preview asks
// the program's mini player to peek. UI thread only.
class MiniPositionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The definition, as the row's view hands it (a std::shared_ptr<const MiniPositionDef>).
    Q_PROPERTY(QVariant picker READ picker WRITE setPicker NOTIFY changed)
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    // [{ value, label, chosen }] in the order top left, top right, bottom left, bottom right
    Q_PROPERTY(QVariantList corners READ corners NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool hasScreen READ hasScreen NOTIFY changed)
    Q_PROPERTY(QString screenLabel READ screenLabel NOTIFY changed)
    Q_PROPERTY(bool screenModified READ screenModified NOTIFY changed)
    // The screen row's model (its menu opens from it); none without a screen row.
    Q_PROPERTY(QObject* screenRow READ screenRow NOTIFY changed)

public:
    explicit MiniPositionModel(QObject* parent = nullptr);
    ~MiniPositionModel() override;

    QVariant picker() const;
    void setPicker(const QVariant& picker);
    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    // Works directly on settings and a mini player, for a picker made without a store tree.
    void setSettings(AppSettings* settings, QObject* miniPlayer = nullptr);

    QVariantList corners() const;
    QString caption() const;
    QString note() const { return miniPositionNote(hasScreen()); }
    bool hasScreen() const { return picker_ && picker_->screen; }
    QString screenLabel() const;
    bool screenModified() const;
    QObject* screenRow() const;

    Q_INVOKABLE void pickCorner(const QString& value);
    // Asks the mini player, when the program has one, to slide in at the chosen place.
    Q_INVOKABLE void preview();
    Q_INVOKABLE bool sideBySide(double width) const { return miniPositionSideBySide(width); }

Q_SIGNALS:
    void changed();

private:
    void remakeScreenRow();

    std::shared_ptr<const MiniPositionDef> picker_;
    QPointer<QObject> stores_;
    QPointer<AppSettings> settings_;
    QPointer<QObject> mini_;
    SettingRowModel* screenRow_ = nullptr;
};

} // namespace app

Q_DECLARE_METATYPE(std::shared_ptr<const app::MiniPositionDef>)
