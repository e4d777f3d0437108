/*
 * Runs one reconnecting WebSocket as a loop of attempts: attempt() opens a socket, opened() starts
 * the periodic timers, message() filters what arrives, and down() drops the socket and schedules
 * the next attempt through pauseTimer_. The handlers get the socket they were connected for and
 * compare it with socket_, so a late signal from an earlier attempt cannot disturb the current
 * one. cancel() sets closed_ and nothing clears it, so a cancelled feed cannot be listened to
 * again.
 */
#include "app/core/server_socket_changes.h"

#include "app/core/json_answer.h"
#include "ks_core/base/log.h"

#include <QNetworkRequest>
#include <QWebSocket>

namespace app {

namespace {

// Scheme, host and port only: the query and the headers carry tokens.
QString hostOf(const QUrl& url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

} // namespace

ServerSocketChanges::ServerSocketChanges(IsChange isChange, QUrl address, Headers headers, Options options,
                                         ks::Clock& clock, QObject* parent)
    : QObject(parent), isChange_(std::move(isChange)), address_(std::move(address)), headers_(std::move(headers)),
      options_(std::move(options)), clock_(clock), connectTimer_(clock.makeTimer()), pingTimer_(clock.makeTimer()),
      keepAliveTimer_(clock.makeTimer()), pauseTimer_(clock.makeTimer()) {
    // Reaching the connect limit takes the same path as a failed connection, so the next attempt
    // is scheduled in down() too.
    connectTimer_->onTimeout = [this] {
        ks::debugLog(QStringLiteral("No answer from the server socket at %1").arg(hostOf(address_)));
        if (socket_) down(socket_);
    };
    pingTimer_->setRepeating(true);
    pingTimer_->onTimeout = [this] {
        if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) return;
        // A connection that stopped carrying anything looks open for a long time: the ping
        // before must have had its answer by now.
        if (pongAwaited_) {
            ks::debugLog(QStringLiteral("No answer to the ping of the server socket at %1").arg(hostOf(address_)));
            down(socket_);
            return;
        }
        // The pong handler clears this flag. A connection that goes silent is therefore noticed at
        // the tick after the first unanswered ping, roughly 30 to 60 s after it broke.
        pongAwaited_ = true;
        socket_->ping();
    };
    keepAliveTimer_->setRepeating(true);
    keepAliveTimer_->onTimeout = [this] {
        if (socket_ && socket_->state() == QAbstractSocket::ConnectedState && options_.keepAlive)
            socket_->sendTextMessage(*options_.keepAlive);
    };
    pauseTimer_->onTimeout = [this] { attempt(); };
}

ServerSocketChanges::~ServerSocketChanges() { cancel(); }

std::optional<nlohmann::ordered_json> ServerSocketChanges::decode(const QString& text) {
    try {
        return JsonAnswer::parseText(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ServerSocketChanges::listen() {
    if (listening_ || closed_) return;
    listening_ = true;
    attempt();
}

void ServerSocketChanges::cancel() {
    // Set first, so that attempt() and down() stop at their closed_ checks, even when cancel() is
    // called from inside onDown. onDown is not called for a cancel, because the socket is dropped
    // here without going through down().
    closed_ = true;
    connectTimer_->stop();
    pingTimer_->stop();
    keepAliveTimer_->stop();
    pauseTimer_->stop();
    dropSocket();
}

void ServerSocketChanges::dropWhenUnheard(QObject* owner, ServerSocketChanges*& feed, std::function<bool()> heard) {
    if (!feed) return;
    // The queued call keeps `feed` by reference, so that variable must live as long as `owner`; Qt
    // discards the call when `owner` is destroyed first. Several calls may be queued: once one has
    // cleared `feed`, the later ones return at the null check.
    QMetaObject::invokeMethod(
        owner,
        [&feed, heard = std::move(heard)] {
            if (!feed || heard()) return;
            feed->cancel();
            std::exchange(feed, nullptr)->deleteLater();
        },
        Qt::QueuedConnection);
}

void ServerSocketChanges::dropSocket() {
    if (!socket_) return;
    // socket_ is cleared and the signals are disconnected before abort(), which can emit
    // disconnected at once and would otherwise run down() for a socket dropped on purpose.
    QWebSocket* socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->abort(); // a connection still being made ends here and can no longer arrive
    // This may run inside a signal of the same socket, so its deletion waits for the event loop.
    socket->deleteLater();
}

void ServerSocketChanges::attempt() {
    if (closed_) return;
    dropSocket();
    // Taken before connecting, so the time spent connecting counts towards lastingAttemptMs.
    attemptStartMs_ = clock_.monotonicMs();
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_ = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] { opened(socket); });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { message(socket, decode(text)); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray&) { message(socket, std::nullopt); });
    connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (socket == socket_) pongAwaited_ = false;
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { down(socket); });
    // One failure can emit both error and disconnected. The first to arrive runs down(), which
    // disconnects the socket, so only one pause is scheduled.
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) { down(socket); });

    QNetworkRequest request(address_);
    for (const auto& [name, value] : headers_) request.setRawHeader(name, value);
    // Started before the open: if the open fails at once, down() stops this timer, while one
    // started afterwards would run on without its socket.
    connectTimer_->start(connectLimitMs);
    if (options_.connect)
        options_.connect(*socket, request);
    else
        socket->open(request);
}

void ServerSocketChanges::opened(QWebSocket* socket) {
    if (socket != socket_) {
        socket->abort(); // a connection that arrived after its attempt was given up
        return;
    }
    connectTimer_->stop();
    if (closed_) {
        dropSocket();
        return;
    }
    // everOpen_ is still false at the first open, so only later ones count. They stand for changes
    // that may have been missed while the socket was down.
    if (options_.reopenIsChange && everOpen_) Q_EMIT changed();
    everOpen_ = true;
    // The socket before may have gone down with a ping unanswered; a flag left set would count the
    // new one down at its first tick.
    pongAwaited_ = false;
    pingTimer_->start(pingIntervalMs);
    if (options_.keepAlive) keepAliveTimer_->start(keepAliveMs);
}

void ServerSocketChanges::message(QWebSocket* socket, const std::optional<nlohmann::ordered_json>& decoded) {
    if (socket != socket_ || closed_) return;
    bool change = false;
    try {
        change = isChange_ && isChange_(decoded);
    } catch (const std::exception&) {
        change = false; // a message the test cannot read is no change
    }
    if (change) Q_EMIT changed();
}

void ServerSocketChanges::down(QWebSocket* socket) {
    if (socket != socket_) return;
    connectTimer_->stop();
    pingTimer_->stop();
    keepAliveTimer_->stop();
    dropSocket();
    if (closed_) return;
    ks::debugLog(QStringLiteral("The server socket at %1 is down").arg(hostOf(address_)));
    if (options_.onDown) options_.onDown();
    if (closed_) return; // onDown may have cancelled the feed
    // The pause is used first and doubled afterwards: attempts that fail quickly wait 2, 4, 8 and
    // so on up to 256 s, then 300 s, where 512 is capped. An attempt of exactly 60 s does not
    // reset it.
    if (clock_.monotonicMs() - attemptStartMs_ > lastingAttemptMs) pauseMs_ = firstPauseMs;
    const qint64 pause = pauseMs_;
    pauseMs_ = std::min(pauseMs_ * 2, longestPauseMs);
    pauseTimer_->start(pause);
}

} // namespace app
