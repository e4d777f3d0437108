/*
 * Keeps a local HTTP server in step with the settings. Each change of the wanted port is queued,
 * and a single coroutine works through the queue: it closes the old server, gets the token if none
 * is known yet, and binds the new port. The callbacks handed to the server read the commands and
 * the token when they are called, so a new token needs no new server. The object can be deleted
 * during a co_await, so the coroutines test a QPointer before they use members again.
 */
#include "app/commands/remote_control.h"

#include "app/commands/app_command.h"
#include "app/commands/command_runner.h"
#include "app/commands/remote_server.h"
#include "app/state/app_settings.h"
#include "app/state/secret_store.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QUrl>

#include <openssl/rand.h>

namespace app {
namespace {

constexpr int tokenBytes = 24;

} // namespace

RemoteControl::RemoteControl(CommandRunner& runner, SecretStore& secrets, AppSettings& settings, QObject* parent)
    : QObject(parent), runner_(runner), secrets_(secrets), settings_(settings) {}

RemoteControl::~RemoteControl() { dispose(); }

void RemoteControl::start() {
    // The unique connection keeps a second start from making follow run twice per change.
    connect(&settings_, &AppSettings::changed, this, &RemoteControl::follow, Qt::UniqueConnection);
    follow();
}

void RemoteControl::dispose() {
    if (disposed_) return;
    // Set before the rest, so that an apply resumed later stops instead of binding a server again.
    disposed_ = true;
    disconnect(&settings_, nullptr, this, nullptr);
    pending_.clear();
    if (server_) server_->close();
    server_.reset();
}

void RemoteControl::follow() {
    if (disposed_) return;
    const std::optional<int> wanted =
        settings_.remoteOn() ? std::optional<int>(cleanPort(settings_.remotePort())) : std::nullopt;
    // Other settings changes must not restart the server. A port that failed is therefore tried
    // again only once the wanted value has changed, for example by switching off and on.
    if (wanted == wanted_) return;
    wanted_ = wanted;
    pending_.append(wanted);
    if (!applying_) applyQueued(this);
}

// Static, with a guarded pointer, because the object may die while a re-binding waits. follow
// starts it only while applying_ is false, so one loop runs at a time; ports queued meanwhile are
// picked up by that loop in order.
QCoro::Task<void> RemoteControl::applyQueued(QPointer<RemoteControl> self) {
    self->applying_ = true;
    while (self && !self->pending_.isEmpty()) {
        const std::optional<int> port = self->pending_.takeFirst();
        QCoro::Task<void> applying = self->apply(port);
        co_await std::move(applying);
    }
    if (self) self->applying_ = false;
}

QCoro::Task<void> RemoteControl::apply(std::optional<int> port) {
    // The old server goes first, whatever comes next, so nothing listens while the token is being
    // read.
    if (server_) server_->close();
    server_.reset();
    if (!port) {
        setStatus(RemoteOff{});
        co_return;
    }
    const QPointer<RemoteControl> self(this);
    try {
        // The token outlives re-bindings, so the store is read only while none is known.
        if (!token_) {
            QCoro::Task<std::optional<QString>> reading = secrets_.read(secret_keys::remoteToken);
            const std::optional<QString> stored = co_await std::move(reading);
            // self is tested first, since disposed_ belongs to an object that may be gone.
            if (!self || disposed_) co_return;
            // An empty stored text counts as no token, as it could never match a request.
            if (stored && !stored->isEmpty()) {
                token_ = *stored;
            } else {
                QCoro::Task<QString> making = newToken();
                QString made = co_await std::move(making);
                if (!self || disposed_) co_return;
                // Reached only after the store has taken the token. If storing fails, token_ stays
                // empty, the status becomes failed, and the next binding reads the store again.
                token_ = std::move(made);
            }
        }
        server_ = RemoteServer::bind(
            *port, [this] { return commands(); }, [this](const QString& id) { runCommand(id); },
            [this] { return token_.value_or(QString()); });
        setStatus(RemoteListening{*port});
    } catch (...) {
        if (!self || disposed_) co_return;
        ks::debugLog(QStringLiteral("remote control on port %1 failed: %2")
                         .arg(QString::number(*port), ks::messageOf(std::current_exception())));
        setStatus(RemoteFailed{*port});
    }
}

QString RemoteControl::freshToken() {
    unsigned char bytes[tokenBytes];
    // RAND_bytes returns 1 only on success; otherwise the buffer must not be used. The error
    // becomes a failed status in apply, or reaches the caller of renewToken.
    if (RAND_bytes(bytes, tokenBytes) != 1)
        throw ks::Error(QStringLiteral("The system gave no random bytes for the remote control's token."));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), tokenBytes).toHex());
}

QCoro::Task<QString> RemoteControl::newToken() {
    const QString token = freshToken();
    QCoro::Task<void> storing = secrets_.set(secret_keys::remoteToken, token);
    co_await std::move(storing);
    co_return token;
}

QCoro::Task<void> RemoteControl::renewToken() {
    const QPointer<RemoteControl> self(this);
    QCoro::Task<QString> making = newToken();
    QString made = co_await std::move(making);
    if (!self) co_return;
    token_ = std::move(made);
    Q_EMIT changed();
}

void RemoteControl::setStatus(RemoteStatus status) {
    status_ = status;
    Q_EMIT changed();
}

QList<RemoteCommand> RemoteControl::commands() const {
    QList<RemoteCommand> offered;
    for (const ListedCommand& listed : runner_.listed()) {
        // commandById needs an id of the table, which listed() guarantees by walking that table.
        const AppCommand& command = commandById(listed.id);
        offered.append(RemoteCommand{command.id, command.label, command.group, listed.enabled});
    }
    return offered;
}

std::optional<QString> RemoteControl::urls() const {
    const auto* listening = std::get_if<RemoteListening>(&status_);
    if (!token_ || !listening) return std::nullopt;
    QStringList lines;
    const QString query = QStringLiteral("?token=") + QString::fromLatin1(QUrl::toPercentEncoding(*token_));
    for (const RemoteCommand& command : commands()) {
        // Encoded as a URI component is: letters, digits and - _ . ! ~ * ' ( ) stay.
        const QString id = QString::fromLatin1(QUrl::toPercentEncoding(command.id, "!~*'()"));
        // One arg call with all four texts replaces the markers in a single pass, so a "%2" inside
        // a label or an encoded text stays as it is.
        lines.append(QStringLiteral("%1\thttp://127.0.0.1:%2/v1/commands/%3/run%4")
                         .arg(command.label, QString::number(listening->port), id, query));
    }
    return lines.join(QLatin1Char('\n'));
}

void RemoteControl::runCommand(const QString& id) {
    // Started after the answer is on its way, and not waited for: the command tells its own outcome.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // Tested when the queued call runs, as dispose may have come in between.
            if (disposed_ || !isCommandId(id)) return;
            if (commandById(id).bringsForward && runner_.bringForward()) {
                // A failure to bring the window forward is swallowed, so that the command still
                // runs.
                try {
                    runner_.bringForward()();
                } catch (...) {
                }
            }
            // run tests again whether the command can run; one unbound or disabled since the
            // answer is skipped silently.
            runner_.run(id);
        },
        Qt::QueuedConnection);
}

} // namespace app
