#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace kstest {

class PrivateSessionBus;
class PrivateSoundServer;

// One start of a host program in a child process, with its lines of output kept as they come.
class HostLaunch {
public:
    HostLaunch(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               const QString& workingFolder = {});
    ~HostLaunch(); // a process still running is killed

    bool waitForLine(const QString& line, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool hasLine(const QString& line) const { return lines_.contains(line); }
    bool hasLineStartingWith(const QString& start) const;
    QStringList lines() const { return lines_; }
    QString errors() const { return QString::fromUtf8(errors_); }

    // Writes a line to the program's standard input.
    void write(const QString& line);
    // Waits for the process to end; its exit code, or -1 when it did not end in time or crashed.
    int exitCode(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool isRunning() const { return process_->state() != QProcess::NotRunning; }
    QProcess& process() { return *process_; }

private:
    void readLines();

    std::unique_ptr<QProcess> process_ = std::make_unique<QProcess>();
    QByteArray pending_;
    QStringList lines_;
    QByteArray errors_;
};

// The environment of the real program on the test's own session bus and sound server, on Qt's
// `platform` ("xcb" draws on the test's display), with a profile whose preferences are
// `preferences`; the preferences file is written before the program starts.
QProcessEnvironment playerEnvironment(const PrivateSessionBus& bus, const PrivateSoundServer& sound, const QString& platform,
                                      const QByteArray& preferences);
// The preferences file of the profile that `environment` points at.
QString preferencesFileOf(const QProcessEnvironment& environment);

// A runtime and a data folder of the test's own, so that its instances meet no one else's, and
// an environment that points there and at no session bus.
class HostRuntime {
public:
    HostRuntime();
    QProcessEnvironment environment() const { return environment_; }
    QString folder() const { return dir_.path(); }
    // The profile's data folder, where its lock lies.
    QString profileFolder() const;

private:
    QTemporaryDir dir_;
    QProcessEnvironment environment_;
};

} // namespace kstest
