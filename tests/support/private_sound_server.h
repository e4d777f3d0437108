#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kstest {

// A private sound server (pulseaudio) with no outputs of its own, reached through PULSE_SERVER
// while it lives; outputs are added with pactl. Not ready where pulseaudio cannot run.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool ready() const { return ready_; }
    QString socket() const { return folder_.filePath(QStringLiteral("native")); }
    QString address() const { return QStringLiteral("unix:") + socket(); }

    // Runs pactl against this server; whether it succeeded.
    bool pactl(const QStringList& arguments);
    // Adds a null output named `sink`, shown as `description`; whether it was added.
    bool addOutput(const QString& sink, const QString& description);

private:
    QTemporaryDir folder_;
    QProcess server_;
    bool ready_ = false;
    QByteArray saved_;
    bool hadServer_ = false;
    bool pointed_ = false; // PULSE_SERVER names this server
};

} // namespace kstest
