#pragma once

#include "app/updates/updater.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

// What the toast shows for one state of the updater; nothing outside available, downloading
// and downloaded.
struct UpdateToastLook {
    QString key; // the latest version, ":" and the state's name
    QString title;
    QString line;
    QString icon;   // "cloud", or empty for the spinner while downloading
    QString button; // empty while downloading
};

std::optional<UpdateToastLook> updateToastLook(UpdateState state, const QString& latest);

// The toast that floats over the whole program while an update is available, downloading or
// ready, until the user dismisses it. A dismissal holds until the version or the state changes;
// it is kept only in memory. UI thread only.
class UpdateToastModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString button READ button NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)

public:
    explicit UpdateToastModel(QObject* parent = nullptr);

    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    void setUpdater(Updater* updater);

    bool shown() const;
    QString title() const { return look().value_or(UpdateToastLook{}).title; }
    QString line() const { return look().value_or(UpdateToastLook{}).line; }
    QString icon() const { return look().value_or(UpdateToastLook{}).icon; }
    QString button() const { return look().value_or(UpdateToastLook{}).button; }
    bool downloading() const { return updater_ && updater_->state() == UpdateState::downloading; }
    int percent() const { return updater_ ? updater_->percent() : 0; }

    Q_INVOKABLE void dismiss();
    // "Restart now" or "Update now".
    Q_INVOKABLE void press();

Q_SIGNALS:
    void changed();

private:
    std::optional<UpdateToastLook> look() const;

    QPointer<QObject> stores_;
    QPointer<Updater> updater_;
    QString dismissed_;
};

} // namespace app
