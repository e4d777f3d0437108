/*
 * Starts a host program as a child process and collects what it prints, and builds the
 * environments such a program runs in. Output arrives through QProcess signals: standard output is
 * cut into whole lines, standard error is kept as raw bytes. The waiting methods poll that
 * gathered state through runUntil until a condition holds or time runs out. The environments point
 * the program at folders, a bus and a platform chosen by the test, so they have to be complete
 * before a launch.
 */
#include "tests/host/host_launch.h"

#include "tests/support/private_session_bus.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kstest {

QProcessEnvironment playerEnvironment(const PrivateSessionBus& bus, const PrivateSoundServer& sound, const QString& platform,
                                      const QByteArray& preferences) {
    QProcessEnvironment environment = bus.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Only xcb draws on a display, so the test's own DISPLAY is handed on for that platform alone.
    if (platform == QLatin1String("xcb")) environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    environment.insert(QStringLiteral("PULSE_SERVER"), sound.address());
    const QString file = preferencesFileOf(environment);
    // QFile::open does not create missing parent folders, so a fresh profile needs this first.
    QDir().mkpath(QFileInfo(file).path());
    QFile written(file);
    if (written.open(QIODevice::WriteOnly)) written.write(preferences);
    return environment;
}

QString preferencesFileOf(const QProcessEnvironment& environment) {
    return environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Kestrand/preferences.json");
}

HostLaunch::HostLaunch(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                       const QString& workingFolder) {
    // The program is built with the tests' sanitizers but not their settings: it is handed the
    // same list of library leaks to leave alone.
    QProcessEnvironment withSettings = environment;
    if (!withSettings.contains(QStringLiteral("LSAN_OPTIONS")))
        withSettings.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" KS_LEAK_SUPPRESSIONS_FILE));
    process_->setProcessEnvironment(withSettings);
    if (!workingFolder.isEmpty()) process_->setWorkingDirectory(workingFolder);
    // Both signals are connected before the start, so that the first output already has its
    // handler.
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] { readLines(); });
    QObject::connect(process_.get(), &QProcess::readyReadStandardError,
                     [this] { errors_ += process_->readAllStandardError(); });
    process_->start(program, arguments);
    process_->waitForStarted(10'000);
}

HostLaunch::~HostLaunch() {
    // The handlers write to members that are destroyed before process_, so they are cut off before
    // the kill and the wait can emit anything.
    process_->disconnect();
    if (process_->state() == QProcess::NotRunning) return;
    process_->kill();
    process_->waitForFinished(10'000);
}

void HostLaunch::readLines() {
    pending_ += process_->readAllStandardOutput();
    qsizetype end;
    // A read may end in mid-line: "ab\ncd" adds "ab" and leaves "cd" pending until its newline
    // comes. Decoding whole lines only also keeps a split UTF-8 character intact.
    while ((end = pending_.indexOf('\n')) >= 0) {
        lines_.append(QString::fromUtf8(pending_.left(end)));
        pending_.remove(0, end + 1);
    }
}

bool HostLaunch::waitForLine(const QString& line, std::chrono::milliseconds timeout) {
    // Searches every line kept since the start, so one printed before the call counts at once.
    return runUntil([&] { return lines_.contains(line); }, timeout);
}

bool HostLaunch::hasLineStartingWith(const QString& start) const {
    return std::any_of(lines_.cbegin(), lines_.cend(), [&](const QString& line) { return line.startsWith(start); });
}

void HostLaunch::write(const QString& line) {
    process_->write((line + u'\n').toUtf8());
    process_->waitForBytesWritten(5'000);
}

int HostLaunch::exitCode(std::chrono::milliseconds timeout) {
    if (!runUntil([&] { return process_->state() == QProcess::NotRunning; }, timeout)) return -1;
    // Takes in output still buffered at the end; a last line without a newline stays in pending_.
    readLines();
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

HostRuntime::HostRuntime() : environment_(QProcessEnvironment::systemEnvironment()) {
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    // The profile's lock lies in the data folder: the test's instances share one of their own.
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), profileFolder().section(u'/', 0, -2));
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                        QStringLiteral("unix:path=") + QDir(dir_.path()).filePath(QStringLiteral("no-bus")));
}

// The constructor drops the last part to set XDG_DATA_HOME: /tmp/x/data/Kestrand gives
// /tmp/x/data.
QString HostRuntime::profileFolder() const { return QDir(dir_.path()).filePath(QStringLiteral("data/Kestrand")); }

} // namespace kstest
