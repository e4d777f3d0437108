#pragma once

#include "platform/linux/secrets_file.h"
#include "platform/secret_store.h"

#include <chrono>
#include <optional>

namespace platform {

// The desktop's Secret Service (through QtKeychain) when one answers on the session bus, else a
// file only the user can read (SecretsFile), with one notice that sign-ins are kept unprotected.
// Which of the two serves is decided by the first operation and kept for the store's life.
//
// Secrets kept in the file while no service answered do not stay in the clear once one does:
// the first operation through the service moves every key of the file into it (the file's copy
// is the newer one, since a write through the service removes the key from the file) and then
// removes the file. A key that fails to move stays in the file, where reads still find it, and
// is tried again after the next operation through the service succeeds.
class DesktopSecretStore : public SecretStore {
    Q_OBJECT

public:
    // `service` names the program's entries in the Secret Service.
    DesktopSecretStore(QString service, QString filePath, std::function<void(const QString&)> log,
                       QObject* parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;

    // Whether the Secret Service serves; nothing before the first operation.
    std::optional<bool> usesSecretService() const { return serviceAnswers_; }

    static constexpr std::chrono::milliseconds probeTimeout{5000};
    // A locked keyring may ask the user for its password, so a job is given time for that.
    static constexpr std::chrono::milliseconds jobTimeout{60000};
    static QString unprotectedNotice();
    static QString setAsideNotice(const QString& fileName);

private:
    QCoro::Task<bool> secretServiceAnswers();
    QCoro::Task<void> writeToService(QString key, std::optional<QString> value);
    QCoro::Task<void> moveFileIntoService();
    void sayUnprotectedOnce();

    QString service_;
    SecretsFile file_;
    std::function<void(const QString&)> log_;
    std::optional<bool> serviceAnswers_;
    bool told_ = false;
    bool moveDue_ = true;
};

} // namespace platform
