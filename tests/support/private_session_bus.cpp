/*
 * Runs a dbus-daemon in a temporary folder and, when asked, a gnome-keyring-daemon on that bus.
 * The constructor makes the folders, writes the configuration, starts the daemon and reads the
 * address it prints; a step that fails leaves its reason in failure_ and ends the constructor
 * without throwing. startKeyring refuses to go on when failure_ is set, since it needs that
 * address, then polls the bus until the Secret Service name has an owner. The polling, the lock
 * call and the destructor share one bus connection, known by its name.
 */
#include "tests/support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace kstest {
namespace {

// No service directories: nothing is started on demand, so only what the test starts answers.
constexpr const char* busConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Asks the process to end, and kills it when it is still there after 3 s, so a stuck daemon holds
// the test up for about 6 s at most. A null pointer is accepted: the destructor passes one when
// the bus or the keyring was never started.
void stop(std::unique_ptr<QProcess>& process) {
    if (!process) return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

} // namespace

PrivateSessionBus::PrivateSessionBus() {
    for (const char* folder : {"home", "data", "config", "cache", "runtime"}) {
        const QString path = dir_.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        // Open to the owner alone (0700), as the XDG rules ask of a runtime folder.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        failure_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    const QString configPath = dir_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        failure_ = QStringLiteral("the bus configuration could not be written");
        return;
    }
    // The %1 in the listen line becomes the path of the socket, "bus" inside dir_.
    config.write(QString::fromLatin1(busConfig).arg(dir_.filePath(QStringLiteral("bus"))).toUtf8());
    config.close();

    bus_ = std::make_unique<QProcess>();
    bus_->setProgram(daemon);
    // --nofork keeps the daemon the very process that bus_ holds, so that stop() reaches it.
    // --print-address=1 writes the address to standard output, where the loop below waits for it.
    bus_->setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    // Keeps the daemon's messages out of the address line, and at hand for the failure text.
    bus_->setProcessChannelMode(QProcess::SeparateChannels);
    bus_->start();
    if (!bus_->waitForStarted(5000)) {
        failure_ = QStringLiteral("dbus-daemon did not start: ") + bus_->errorString();
        return;
    }
    const QDeadlineTimer deadline(5000);
    // Three things end the wait: a whole line, the 5 s limit, or the daemon's exit. A daemon that
    // rejects its configuration therefore fails at once, with an empty address and its own error
    // text.
    while (!bus_->canReadLine() && !deadline.hasExpired() && bus_->state() == QProcess::Running)
        bus_->waitForReadyRead(int(deadline.remainingTime()));
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
    if (address_.isEmpty())
        failure_ = QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(bus_->readAllStandardError());
}

PrivateSessionBus::~PrivateSessionBus() {
    // The keyring goes first, while the bus it talks to still runs. This process then drops its
    // own connection before the daemon at the other end is stopped.
    stop(keyring_);
    QDBusConnection::disconnectFromBus(QStringLiteral("kstest-private-bus"));
    stop(bus_);
}

QProcessEnvironment PrivateSessionBus::environment() const {
    // Starts from a copy of the test's environment, so PATH and the like stay; only the entries
    // below differ. This process's own variables are not touched.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
    // These would lead a child back to the real desktop session: its displays, its desktop's name,
    // its keyring and its SSH agent.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

bool PrivateSessionBus::nameHasOwner(const QString& name) const {
    // Qt keeps connections by name: the first call opens this one and later calls get the same one
    // back, so polling does not open a connection each time. It stays open until the destructor
    // disconnects it.
    QDBusConnection connection = QDBusConnection::connectToBus(address_, QStringLiteral("kstest-private-bus"));
    if (!connection.isConnected()) return false;
    const QDBusReply<bool> reply = connection.interface()->isServiceRegistered(name);
    return reply.isValid() && reply.value();
}

QString PrivateSessionBus::lockLogin() const {
    QDBusConnection connection = QDBusConnection::connectToBus(address_, QStringLiteral("kstest-private-bus"));
    QDBusMessage lock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                       QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    // Blocks for up to 10 s. Running out of time also comes back as an error message, so it is
    // reported like a refusal.
    const QDBusMessage answer = connection.call(lock, QDBus::Block, 10'000);
    if (answer.type() == QDBusMessage::ErrorMessage) return QStringLiteral("the login keyring could not be locked: ") + answer.errorMessage();
    return {};
}

// 0 when no keyring was started, and also once the daemon has ended.
qint64 PrivateSessionBus::keyringProcess() const { return keyring_ ? keyring_->processId() : 0; }

QString PrivateSessionBus::startKeyring(Keyring keyring) {
    if (!failure_.isEmpty()) return failure_;
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty()) return QStringLiteral("gnome-keyring-daemon is not installed");
    // These files must be in place before the daemon starts, as it is to find them there. Both are
    // closed, and so written out, at the end of this block.
    if (keyring == Keyring::otherDefault) {
        // A keyring without a password is kept as text and is open from the start.
        QDir().mkpath(keyringFolder());
        QFile other(QDir(keyringFolder()).filePath(QStringLiteral("other.keyring")));
        QFile alias(QDir(keyringFolder()).filePath(QStringLiteral("default")));
        if (!other.open(QIODevice::WriteOnly) || !alias.open(QIODevice::WriteOnly))
            return QStringLiteral("the other keyring could not be written");
        other.write("[keyring]\ndisplay-name=Other\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n");
        // The file "default" holds the name of the default keyring without its ending: "other"
        // stands for other.keyring.
        alias.write("other");
    }
    keyring_ = std::make_unique<QProcess>();
    keyring_->setProcessEnvironment(environment());
    keyring_->setProgram(daemon);
    // lockedLogin starts just like unlockedLogin, because the login collection must exist before
    // lockLogin can lock it. The other two kinds start without --unlock and so without a password.
    const bool login = keyring == Keyring::unlockedLogin || keyring == Keyring::lockedLogin;
    QStringList arguments{QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
    if (login) arguments.append(QStringLiteral("--unlock"));
    keyring_->setArguments(arguments);
    // One stream for both channels, so that readAll in the failure texts below also has what went
    // to standard error.
    keyring_->setProcessChannelMode(QProcess::MergedChannels);
    keyring_->start();
    if (!keyring_->waitForStarted(5000)) return QStringLiteral("gnome-keyring-daemon did not start: ") + keyring_->errorString();
    if (login) keyring_->write("kestrand-test-password"); // the login keyring's password, read until the end of input
    // The daemon reads the password until the end of input, so without this it would go on
    // waiting.
    keyring_->closeWriteChannel();
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // Owning the name is the sign that the keyring answers; a started process alone is not.
        // For lockedLogin the result is then that of the lock call.
        if (nameHasOwner(QStringLiteral("org.freedesktop.secrets")))
            return keyring == Keyring::lockedLogin ? lockLogin() : QString();
        if (keyring_->state() == QProcess::NotRunning)
            return QStringLiteral("gnome-keyring-daemon ended: ") + QString::fromUtf8(keyring_->readAll());
        // Paces the polling at 50 ms or less, and lets QProcess notice output or an exit although
        // no event loop runs here.
        keyring_->waitForReadyRead(50);
    }
    return QStringLiteral("gnome-keyring-daemon did not take the Secret Service name within 10 s: ") +
           QString::fromUtf8(keyring_->readAll());
}

} // namespace kstest
