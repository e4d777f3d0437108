#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

namespace kstest {

// A real Subsonic API server (the Debian package supysonic) on a free 127.0.0.1 port, with its own
// configuration, database, user and music folder: as it is, a server that takes no tokens, or
// behind the token gate of tests/support/fixtures/supysonic_web.py, which plays one that does. Put
// the audio files into musicFolder(), then start(): the user and the folder are added and scanned
// with supysonic-cli, and the web application runs under /usr/bin/python3. When the tests run as
// root, every program of the server runs as "nobody". The server is stopped by its pid when this
// object goes.
class SupysonicServer {
public:
    static constexpr char user[] = "ann";
    static constexpr char password[] = "harbour-lights";

    enum class Gate {
        none,   // the server as it is: the password only, API version 1.10.2
        tokens, // token sign-ins checked and handed on, API version 1.16.1
    };

    // Why the server cannot run here (supysonic or setpriv missing), or nothing when it can.
    static std::optional<QString> unavailable();

    explicit SupysonicServer(Gate gate = Gate::none);
    ~SupysonicServer();
    SupysonicServer(const SupysonicServer&) = delete;
    SupysonicServer& operator=(const SupysonicServer&) = delete;

    QString musicFolder() const;
    // Sets up and starts the server; throws std::runtime_error with what failed.
    void start();
    // The server's address, "http://127.0.0.1:<port>/".
    QUrl address() const { return address_; }

private:
    QString serverFolder() const;
    void runAsServer(const QString& program, const QStringList& arguments, int timeoutMs);
    void prepareProcess(QProcess& process, const QString& program, const QStringList& arguments) const;
    void stop();

    Gate gate_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> web_;
    QUrl address_;
};

} // namespace kstest
