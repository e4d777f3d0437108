#pragma once

#include "app/commands/remote_api.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace app {

class AppSettings;
class CommandRunner;
class RemoteServer;
class SecretStore;

// What the remote control's server is doing.
struct RemoteOff {
    friend bool operator==(const RemoteOff&, const RemoteOff&) = default;
};
struct RemoteListening {
    int port = 0;
    friend bool operator==(const RemoteListening&, const RemoteListening&) = default;
};
struct RemoteFailed {
    int port = 0; // the port that could not be had
    friend bool operator==(const RemoteFailed&, const RemoteFailed&) = default;
};
using RemoteStatus = std::variant<RemoteOff, RemoteListening, RemoteFailed>;

// Lets other programs on this computer run the bound commands by HTTP on 127.0.0.1, with a secret
// token: off until "commands.remote.on", at the port of "commands.remote.port". It follows the
// settings from `start`; each change of the wanted port re-binds, one re-binding after the other,
// so that quick changes end in the state of the last. The token (48 hexadecimal digits) is kept in
// the secret store under "remote.token" and read or made at the first binding. The token and the
// addresses that carry it never go to the log. An observable store: `changed` on every status
// change and a new token. UI thread only.
class RemoteControl : public QObject {
    Q_OBJECT

public:
    RemoteControl(CommandRunner& runner, SecretStore& secrets, AppSettings& settings, QObject* parent = nullptr);
    ~RemoteControl() override;

    // Follows the settings from now on and applies them at once.
    void start();
    // Stops following the settings and closes the server.
    void dispose();

    // The commands bound now, in the order of the command table, each with whether it can run.
    QList<RemoteCommand> commands() const;
    // A line per command of its label, a tab and the address that runs it, token included; none
    // while not listening or before a token is known.
    std::optional<QString> urls() const;
    // Makes, stores and uses a new token at once, without re-binding; the old one stops working.
    // A failure of the secret store reaches the caller and the old token stays.
    QCoro::Task<void> renewToken();
    RemoteStatus status() const { return status_; }

    // 24 secure random bytes as 48 lower-case hexadecimal digits.
    static QString freshToken();

Q_SIGNALS:
    void changed();

private:
    void follow();
    static QCoro::Task<void> applyQueued(QPointer<RemoteControl> self);
    QCoro::Task<void> apply(std::optional<int> port);
    QCoro::Task<QString> newToken();
    void setStatus(RemoteStatus status);
    void runCommand(const QString& id);

    CommandRunner& runner_;
    SecretStore& secrets_;
    AppSettings& settings_;
    std::unique_ptr<RemoteServer> server_;
    std::optional<QString> token_;
    std::optional<int> wanted_;          // the port of the last change; none while off
    QList<std::optional<int>> pending_;  // re-bindings not started yet, oldest first
    bool applying_ = false;
    bool disposed_ = false;
    RemoteStatus status_ = RemoteOff{};
};

} // namespace app
