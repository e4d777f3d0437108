#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kstest {

// A session bus of the test's own, in a temporary folder: a dbus-daemon that activates nothing,
// and on request a gnome-keyring-daemon with its secrets component and a login keyring unlocked
// by a known password. Child processes get it through environment(); the test's own process
// never connects to it. Everything it started is stopped when it goes.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the bus runs, else why it does not.
    QString failure() const { return failure_; }
    QString address() const { return address_; }

    // What the keyring holds when it starts: a login collection unlocked by a known password; no
    // login collection at all (as on a desktop whose keyring was never set up); the login
    // collection locked; or no login collection but another one, unlocked, as the default.
    enum class Keyring { unlockedLogin, noLogin, lockedLogin, otherDefault };
    // Starts the keyring on the bus; empty when it owns the Secret Service name, else why not.
    QString startKeyring(Keyring keyring = Keyring::unlockedLogin);
    // The process id of the keyring daemon, while it runs.
    qint64 keyringProcess() const;

    // The bus address and private home, data, configuration and runtime folders.
    QProcessEnvironment environment() const;
    QString home() const { return dir_.filePath(QStringLiteral("home")); }
    QString keyringFolder() const { return dir_.filePath(QStringLiteral("data/keyrings")); }

private:
    bool nameHasOwner(const QString& name) const;
    QString lockLogin() const;

    QTemporaryDir dir_;
    QString address_;
    QString failure_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> keyring_;
};

} // namespace kstest
