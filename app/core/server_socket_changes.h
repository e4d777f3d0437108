#pragma once

#include "ks_core/base/clock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QNetworkRequest;
class QWebSocket;

namespace app {

// Follows a server's live notification socket for as long as it is listened to and turns the
// messages that mean "the library changed" into `changed` signals, which carry nothing else.
// It keeps the socket alive, counts it down when a ping has no answer by the next ping, and
// opens it again whenever it goes down: after 2 s at first, then twice the pause before, at
// most 300 s, and 2 s again after an attempt that lasted over 60 s.
// Connection failures never reach the listener. Only the host is ever logged: the address's
// query and the headers carry the server's token.
class ServerSocketChanges : public QObject {
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // Given the decoded message (nothing for a message that is not text or not JSON).
    using IsChange = std::function<bool(const std::optional<nlohmann::ordered_json>& message)>;
    // Opens the socket with the request; by default QWebSocket::open.
    using Connect = std::function<void(QWebSocket& socket, const QNetworkRequest& request)>;

    struct Options {
        std::optional<QString> keepAlive;  // sent every keepAliveMs while the socket is open
        std::function<void()> onDown;      // after every attempt that ended, failed or timed out
        bool reopenIsChange = false;       // every reconnect after the first open is a change
        Connect connect;                   // none: QWebSocket::open
    };

    static constexpr qint64 connectLimitMs = 20'000;
    static constexpr qint64 pingIntervalMs = 30'000;
    static constexpr qint64 keepAliveMs = 20'000;
    static constexpr qint64 firstPauseMs = 2'000;
    static constexpr qint64 longestPauseMs = 300'000;
    static constexpr qint64 lastingAttemptMs = 60'000;

    ServerSocketChanges(IsChange isChange, QUrl address, Headers headers, Options options,
                        ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~ServerSocketChanges() override;

    // Starts following the socket; nothing is opened before. Only the first call counts.
    void listen();
    // Ends the feed for good: no further attempt, the open socket closed.
    void cancel();
    bool isClosed() const { return closed_; }

    // Ends `feed` and clears it once `heard` says nobody listens to its owner's change signal any
    // more. Called from the owner's disconnectNotify, where Qt holds its connection lock, so the
    // question is asked once the event loop is back.
    static void dropWhenUnheard(QObject* owner, ServerSocketChanges*& feed, std::function<bool()> heard);

    // The JSON of a text message; nothing when it is not valid JSON.
    static std::optional<nlohmann::ordered_json> decode(const QString& text);

Q_SIGNALS:
    void changed();

private:
    void attempt();
    void opened(QWebSocket* socket);
    void message(QWebSocket* socket, const std::optional<nlohmann::ordered_json>& decoded);
    void down(QWebSocket* socket);
    void dropSocket();

    IsChange isChange_;
    QUrl address_;
    Headers headers_;
    Options options_;
    ks::Clock& clock_;
    QWebSocket* socket_ = nullptr;
    bool listening_ = false;
    bool closed_ = false;
    bool everOpen_ = false;
    bool pongAwaited_ = false; // a ping went out and its pong has not come
    qint64 attemptStartMs_ = 0;
    qint64 pauseMs_ = firstPauseMs;
    std::unique_ptr<ks::ClockTimer> connectTimer_;
    std::unique_ptr<ks::ClockTimer> pingTimer_;
    std::unique_ptr<ks::ClockTimer> keepAliveTimer_;
    std::unique_ptr<ks::ClockTimer> pauseTimer_;
};

} // namespace app
