#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kstest {

// A private sound server (pulseaudio in a temporary folder) with no outputs of its own, so that
// nothing reaches the speakers; outputs are added with addOutput (the first becomes the default).
// This process reaches it through PULSE_SERVER while it lives; a child process is given address().
// Not ready where pulseaudio cannot run.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool ready() const { return failure_.isEmpty(); }
    // Empty when the server runs, else why it does not.
    QString failure() const { return failure_; }
    QString socket() const { return folder_.filePath(QStringLiteral("native")); }
    QString address() const { return QStringLiteral("unix:") + socket(); }

    // Runs pactl against this server; whether it succeeded, with what it printed in `output`.
    bool pactl(const QStringList& arguments, QString* output = nullptr);
    // Adds a null output named `sink`, shown as `description`; whether it was added.
    bool addOutput(const QString& sink, const QString& description);

private:
    QTemporaryDir folder_;
    QProcess server_;
    QString failure_;
    QByteArray saved_;
    bool hadServer_ = false;
    bool pointed_ = false; // PULSE_SERVER names this server
};

} // namespace kstest
