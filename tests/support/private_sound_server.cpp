#include "tests/support/private_sound_server.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace kstest {

PrivateSoundServer::PrivateSoundServer() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || !folder_.isValid()) return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder_.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder_.path());
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                            QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                            QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket()});
    if (!server_.waitForStarted(10000)) return;
    saved_ = qgetenv("PULSE_SERVER");
    hadServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("PULSE_SERVER", address().toUtf8());
    pointed_ = true;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && !ready_) {
        ready_ = pactl({QStringLiteral("info")});
        if (!ready_) QThread::msleep(100);
    }
}

PrivateSoundServer::~PrivateSoundServer() {
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished(10000);
        }
    }
    if (!pointed_) return;
    if (hadServer_) qputenv("PULSE_SERVER", saved_);
    else qunsetenv("PULSE_SERVER");
}

bool PrivateSoundServer::pactl(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address()} + arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool PrivateSoundServer::addOutput(const QString& sink, const QString& description) {
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + sink,
                  QStringLiteral("sink_properties='device.description=\"%1\"'").arg(description)});
}

} // namespace kstest
