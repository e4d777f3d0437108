#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace platform {

// A failure of the protected store, with a sentence that can be shown as is.
class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(const QString& sentence)
        : std::runtime_error(sentence.toStdString()), sentence_(sentence) {}
    QString message() const { return sentence_; }

private:
    QString sentence_;
};

// The protected store for secrets: text values under text keys. Values are never logged.
// Operations run on the thread that owns the store; failures of the store propagate as
// SecretStoreError.
class SecretStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SecretStore() override = default;

    // The value under the key, or nothing when there is none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores the value, or removes the key when there is none; removing an absent key succeeds.
    virtual QCoro::Task<void> write(QString key, std::optional<QString> value) = 0;
    QCoro::Task<void> remove(QString key) { return write(std::move(key), std::nullopt); }

    // The store of this desktop session. `supportFolder` is where secrets go when the session
    // has no protected store; `log` takes debug-log lines (never with a secret in them).
    static std::unique_ptr<SecretStore> forDesktop(const QString& supportFolder,
                                                   std::function<void(const QString&)> log);

Q_SIGNALS:
    // Said at most once per store, the first time sign-ins are kept without protection.
    void unprotected(const QString& notice);
    // Said once when the file of secrets could not be read and was moved aside as "<file>.bad":
    // the sign-ins it held are gone from the store, so the user has to sign in again.
    void setAside(const QString& notice);
};

} // namespace platform
