#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kstest {

// A sound server of the test's own (pulseaudio, in a temporary folder) with one null output as its
// default, so that a program the test starts plays for real and nothing reaches the speakers. A
// child process reaches it through PULSE_SERVER=address(). Stopped when it goes.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Empty when the server runs with its output, else why it does not.
    QString failure() const { return failure_; }
    QString address() const { return QStringLiteral("unix:") + folder_.filePath(QStringLiteral("native")); }
    // Runs pactl against this server; true when it succeeded.
    bool pactl(const QStringList& arguments, QString* output = nullptr);

private:
    QTemporaryDir folder_;
    QProcess server_;
    QString failure_;
};

} // namespace kstest
