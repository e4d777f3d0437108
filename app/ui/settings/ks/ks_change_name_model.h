#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace app {

class AppState;

// "Your name on …": renames the signed-in account of one saved KS Server (by its tag) through
// the app state. A name equal to the current one, case included, closes without a call.
class KsChangeNameModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QString sourceTag MEMBER tag_ NOTIFY changed)
    Q_PROPERTY(QString currentName MEMBER current_ NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit KsChangeNameModel(QObject* parent = nullptr);

    QObject* appState() const;
    void setAppState(QObject* state);
    QString title() const;
    bool saving() const { return saving_; }
    QString error() const { return error_.value_or(QString()); }

    // Whether the primary button is enabled for this text.
    Q_INVOKABLE bool canSave(const QString& text) const { return !saving_ && !text.trimmed().isEmpty(); }
    Q_INVOKABLE void save(const QString& text);
    QCoro::Task<void> renaming(QString text);

Q_SIGNALS:
    void changed();
    void done();

private:
    QPointer<AppState> state_;
    QString tag_;
    QString current_;
    bool saving_ = false;
    std::optional<QString> error_;
};

} // namespace app
