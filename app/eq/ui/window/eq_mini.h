#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

class EqController;
class StoreTree;

// The presets the compact player's quick menu offers, 1 to 5: the preset of the output in use,
// then the recent presets, then "Flat", "Rock" and "Classical" as fillers, each once and only
// while it is still a preset.
QStringList eqQuickPresets(const EqController& controller);

// Where the quick menu stands for a pill half laid out at `box` (window coordinates): right
// aligned with it, 6 above it, counting 32 for each of its `lines` and 56 for the rest.
QPointF eqQuickMenuPoint(QRectF box, int lines);

// What the compact player's equalizer pill and its quick menu show and do. The menu works on
// the output in use, which its header names: its check follows that output's profile, and a
// pick first brings editing back to it, so that what is picked is what is heard. UI thread only.
class EqMiniState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(QObject* controller READ controller NOTIFY storesChanged)
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(QString presetName READ presetName NOTIFY changed)
    Q_PROPERTY(QString toggleLabel READ toggleLabel NOTIFY changed)
    Q_PROPERTY(QString presetLabel READ presetLabel NOTIFY changed)

public:
    explicit EqMiniState(QObject* parent = nullptr);

    QObject* stores() const;
    void setStores(QObject* stores);
    QObject* controller() const;
    // The controller directly, where there is no store tree.
    void setController(EqController* eq);

    bool on() const;
    QString presetName() const;
    QString toggleLabel() const;
    QString presetLabel() const;

    // The menu's lines: [{ kind ("switch", "header", "divider", "preset", "open"), label, checked }].
    Q_INVOKABLE QVariantList menuLines() const;
    Q_INVOKABLE QPointF menuPoint(const QRectF& box) const;
    Q_INVOKABLE void toggle();
    // Applies the preset to the output in use and turns the equalizer on.
    Q_INVOKABLE void pick(const QString& name);

Q_SIGNALS:
    void storesChanged();
    void changed();

private:
    QPointer<StoreTree> stores_;
    QPointer<EqController> eq_;
};

} // namespace app
