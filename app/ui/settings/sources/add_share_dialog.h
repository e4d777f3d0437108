#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace app {

class AppState;

// The add of the share dialog: one at a time, busy while the share is connected and the folder
// looked for, then `added` or the failure's sentence in `error`. Nothing is kept of the login:
// the app state stores it once the folder is found. UI thread only.
class AddShareModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The help under the fields, in this platform's words.
    Q_PROPERTY(QString help READ help CONSTANT)

public:
    explicit AddShareModel(QObject* parent = nullptr);

    QObject* appState() const;
    void setAppState(QObject* state);
    bool busy() const { return busy_; }
    QString error() const { return error_; }
    QString help() const;

    // The example of the address field and of the refusal of an address without a share.
    static QString exampleAddress();

    Q_INVOKABLE void add(const QString& address, const QString& user, const QString& password);
    // The awaitable form of `add`, for tests.
    QCoro::Task<void> adding(QString address, QString user, QString password);

Q_SIGNALS:
    void changed();
    void added();

private:
    QPointer<AppState> state_;
    bool busy_ = false;
    QString error_;
};

} // namespace app
