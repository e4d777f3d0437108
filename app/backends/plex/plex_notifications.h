#pragma once

#include "app/backends/plex/plex_http.h"
#include "ks_core/base/clock.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

class QWebSocket;

namespace app {

// The address of a media server's notification socket: "wss" for an https server, "ws"
// otherwise, with only the activity notifications asked for.
QUrl plexNotificationsUri(const QUrl& serverAddress);

// Whether a decoded socket message says that a library activity of a music section (or of no
// section in particular) has ended.
bool plexLibraryChanged(const nlohmann::ordered_json& message, const QSet<QString>& musicSectionKeys);

// Follows a media server's notification socket while it runs and signals every message that
// announces a change of the music library. When the socket ends, fails or cannot be opened it
// calls `onDown` and opens it again after a pause: 2 s at first, doubling after each pause up to
// 300 s, and back to 2 s after a connection that had lasted over 60 s.
class PlexLibraryChanges : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 connectLimitMs = 20'000;
    static constexpr qint64 pingIntervalMs = 30'000;
    static constexpr qint64 firstPauseMs = 2'000;
    static constexpr qint64 longestPauseMs = 300'000;
    static constexpr qint64 lastingConnectionMs = 60'000;

    PlexLibraryChanges(QUrl serverAddress, plex::Headers headers, std::function<void()> onDown,
                       std::function<QSet<QString>()> musicSectionKeys, ks::Clock& clock = ks::Clock::system(),
                       QObject* parent = nullptr);
    ~PlexLibraryChanges() override;

    void start();
    void stop();

Q_SIGNALS:
    void changed();

private:
    void open();
    void socketDown(QWebSocket* socket);
    void closeSocket();

    QUrl address_;
    plex::Headers headers_;
    std::function<void()> onDown_;
    std::function<QSet<QString>()> sectionKeys_;
    ks::Clock& clock_;
    QWebSocket* socket_ = nullptr;
    bool running_ = false;
    qint64 openedAtMs_ = -1;
    qint64 pauseMs_ = firstPauseMs;
    std::unique_ptr<ks::ClockTimer> connectTimer_;
    std::unique_ptr<ks::ClockTimer> pingTimer_;
    std::unique_ptr<ks::ClockTimer> pauseTimer_;
};

} // namespace app
