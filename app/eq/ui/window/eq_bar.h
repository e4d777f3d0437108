#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

class AppSettings;
class EqController;
class StoreTree;

// What the player bar's equalizer button shows: whether the equalizer is on, the preset of the
// output in use, its accessible label and its tooltip's hint line. UI thread only.
class EqBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(QString presetName READ presetName NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    // [{ label, keys }]: "On or off" with the command's key hint, or none without keys.
    Q_PROPERTY(QVariantList tipLines READ tipLines NOTIFY changed)

public:
    explicit EqBarState(QObject* parent = nullptr);

    QObject* stores() const;
    void setStores(QObject* stores);
    // The controller and settings directly, where there is no store tree.
    void setSources(EqController* eq, AppSettings* settings);

    bool ready() const;
    bool on() const;
    QString presetName() const;
    QString label() const;
    QVariantList tipLines() const;

    // Opens the panel over the main window, the button as its anchor.
    Q_INVOKABLE void open();

Q_SIGNALS:
    void storesChanged();
    void changed();

private:
    QPointer<StoreTree> stores_;
    QPointer<EqController> eq_;
    QPointer<AppSettings> settings_;
};

} // namespace app
