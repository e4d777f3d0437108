#pragma once

#include "app/updates/updater.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppSettings;

// The words for the time of the last update check, read in the time zone of `now`: "Not yet",
// "Today, 14:05", "Yesterday, 23:50" (the calendar day before, whatever its length), else
// "3 Mar 2026, 09:10".
QString checkedAt(const std::optional<QDateTime>& at, const QDateTime& now);

// What the card shows for one state of the updater.
struct UpdateCardLook {
    QString badge;
    QString tone; // a KitStatus tone
    bool dot = false;
    QString line;
    QString button;     // empty: no button
    QString buttonKind; // "primary" or "secondary"
};

// The facts the card is drawn from.
struct UpdateCardFacts {
    UpdateState state = UpdateState::idle;
    QString latest;
    int percent = 0;
    bool autoUpdate = true;
    std::optional<QDateTime> checkedAt;
};

UpdateCardLook updateCardLook(const UpdateCardFacts& facts, const QDateTime& now);

// The card of "updates.status": the running version, the updater's state and the one button
// that fits it. Rebuilt whenever the updater or the settings change. UI thread only.
class UpdateStatusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(bool dot READ dot NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString button READ button NOTIFY changed)
    Q_PROPERTY(QString buttonKind READ buttonKind NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit UpdateStatusModel(QObject* parent = nullptr);

    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    void setParts(Updater* updater, AppSettings* settings);
    // The clock the card reads "today" by; the system's unless set.
    static void setNow(std::function<QDateTime()> now);

    QString version() const;
    QString badge() const { return look().badge; }
    QString tone() const { return look().tone; }
    bool dot() const { return look().dot; }
    QString line() const { return look().line; }
    QString button() const { return look().button; }
    QString buttonKind() const { return look().buttonKind; }
    bool checking() const { return state() == UpdateState::checking; }
    bool downloading() const { return state() == UpdateState::downloading; }
    bool failed() const { return state() == UpdateState::error; }
    int percent() const { return updater_ ? updater_->percent() : 0; }
    QString errorText() const;

    // The button's command for the state: update, restart or check.
    Q_INVOKABLE void press();

Q_SIGNALS:
    void changed();

private:
    UpdateState state() const;
    UpdateCardLook look() const;

    QPointer<QObject> stores_;
    QPointer<Updater> updater_;
    QPointer<AppSettings> settings_;
};

} // namespace app
