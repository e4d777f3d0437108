#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppSettings;
struct AppCommand;

// The shortcut editor of one command row: its key cell, the capture of a new key press, the
// conflict with the command that already holds a combination, and the reset to the command's
// default keys. Idle, recording or in conflict; every change of the key map is saved at once
// through the settings. UI thread only.
class CommandRowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString commandId READ commandId WRITE setCommandId NOTIFY changed)
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    // "Press keys…", "Not assigned", or the first key's text (then `keyShown` is true).
    Q_PROPERTY(QString cellText READ cellText NOTIFY changed)
    Q_PROPERTY(bool keyShown READ keyShown NOTIFY changed)
    Q_PROPERTY(int moreKeys READ moreKeys NOTIFY changed) // keys after the first
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed) // every key, with two or more
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(bool conflict READ conflict NOTIFY changed)
    // The line under the row: the capture's hint, the conflict, or nothing.
    Q_PROPERTY(QString belowText READ belowText NOTIFY changed)
    Q_PROPERTY(bool modified READ modified NOTIFY changed)
    Q_PROPERTY(QString resetTip READ resetTip NOTIFY changed)

public:
    explicit CommandRowModel(QObject* parent = nullptr);

    QString commandId() const { return commandId_; }
    void setCommandId(const QString& id);
    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    // Works directly on settings, for a row made without a store tree.
    void setSettings(AppSettings* settings);

    QString label() const;
    QString cellText() const;
    bool keyShown() const;
    int moreKeys() const;
    QString tooltip() const;
    QString accessibleLabel() const;
    bool recording() const { return recording_; }
    bool conflict() const { return pending_.has_value(); }
    QString belowText() const;
    bool modified() const;
    QString resetTip() const;

    // A click of the key cell: starts recording (clearing a conflict), or stops it.
    Q_INVOKABLE void toggle();
    // A key event that reached the focused cell; whether it is consumed. `press` is false for a
    // release.
    Q_INVOKABLE bool key(int qtKey, int modifiers, bool press, bool autoRepeat);
    // The cell lost the keyboard focus.
    Q_INVOKABLE void focusLost();
    // "Replace": the pending combination goes to this command. "Cancel" only forgets it.
    Q_INVOKABLE void replace();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void changed();
    // The cell should take, or give up, the keyboard focus.
    void focusWanted();
    void focusReleased();

private:
    struct Pending {
        QString combo;
        QString holderId;
    };

    const AppCommand* command() const;
    QStringList keys() const;
    void stop();
    void recorded(const QString& combo);
    void save(QCoro::Task<void> write);

    QString commandId_;
    QPointer<QObject> stores_;
    QPointer<AppSettings> settings_;
    bool recording_ = false;
    std::optional<Pending> pending_;
};

} // namespace app
