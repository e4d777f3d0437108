/*
 * Starts pulseaudio with one module, a socket in a temporary folder, and points PULSE_SERVER of
 * this process at it. The constructor returns once pactl gets an answer, or leaves the reason in
 * failure_. pactl and addOutput name the server's address themselves, so they do not depend on the
 * variable. The destructor stops the server and puts PULSE_SERVER back as it was.
 */
#include "tests/support/private_sound_server.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace kstest {

PrivateSoundServer::PrivateSoundServer() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) {
        failure_ = QStringLiteral("pulseaudio and pactl are not installed");
        return;
    }
    if (!folder_.isValid()) {
        failure_ = QStringLiteral("no temporary folder for the sound server");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All three lead to the temporary folder, so the server keeps its state and runtime files out
    // of the user's own.
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH"})
        environment.insert(QString::fromLatin1(name), folder_.path());
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -n skips the default start-up script, so the module given with -L is the only one loaded.
    // The idle time of -1 keeps the server up while no client is connected.
    server_.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                            QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                            QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket()});
    if (!server_.waitForStarted(10'000)) {
        failure_ = QStringLiteral("pulseaudio did not start: ") + server_.errorString();
        return;
    }
    saved_ = qgetenv("PULSE_SERVER");
    // An unset variable and an empty one both read as empty bytes, so this flag tells the
    // destructor whether to restore or to unset.
    hadServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("PULSE_SERVER", address().toUtf8());
    // From here on the destructor has something to undo; the early returns above leave
    // PULSE_SERVER alone.
    pointed_ = true;
    QDeadlineTimer deadline(20'000);
    bool answering = false;
    while (!deadline.hasExpired() && !(answering = pactl({QStringLiteral("info")}))) QThread::msleep(100);
    if (!answering) failure_ = QStringLiteral("pulseaudio did not answer within 20 s");
}

PrivateSoundServer::~PrivateSoundServer() {
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(10'000)) {
            server_.kill();
            server_.waitForFinished(10'000);
        }
    }
    if (!pointed_) return;
    if (hadServer_) qputenv("PULSE_SERVER", saved_);
    else qunsetenv("PULSE_SERVER");
}

bool PrivateSoundServer::pactl(const QStringList& arguments, QString* output) {
    QProcess tool;
    // A tool that cannot start, runs past 10 s, crashes or exits with a code other than 0 counts
    // as failed. `output` is filled in either case.
    tool.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address()} + arguments);
    const bool done = tool.waitForFinished(10'000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (output) *output = QString::fromUtf8(tool.readAllStandardOutput());
    return done;
}

bool PrivateSoundServer::addOutput(const QString& sink, const QString& description) {
    // The description needs both pairs of quotes to keep its spaces: "Desk Speakers" is sent as
    // sink_properties='device.description="Desk Speakers"'.
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + sink,
                  QStringLiteral("sink_properties='device.description=\"%1\"'").arg(description)});
}

} // namespace kstest
