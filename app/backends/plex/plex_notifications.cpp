#include "app/backends/plex/plex_notifications.h"

#include "app/core/json_answer.h"
#include "ks_core/base/log.h"

#include <QNetworkRequest>
#include <QWebSocket>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

bool isText(const Json& object, const char* key, const char* text) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() && found->get_ref<const std::string&>() == text;
}

std::optional<QString> textFormOf(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

} // namespace

QUrl plexNotificationsUri(const QUrl& serverAddress) {
    QUrl address = serverAddress.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    address.setScheme(serverAddress.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    address.setPath(QStringLiteral("/:/websockets/notifications"));
    address.setQuery(QStringLiteral("filters=activity"));
    return address;
}

bool plexLibraryChanged(const Json& message, const QSet<QString>& musicSectionKeys) {
    if (!message.is_object()) return false;
    const auto container = message.find("NotificationContainer");
    if (container == message.end() || !container->is_object() || !isText(*container, "type", "activity")) return false;
    const auto notifications = container->find("ActivityNotification");
    if (notifications == container->end() || !notifications->is_array()) return false;
    for (const Json& element : *notifications) {
        if (!element.is_object() || !isText(element, "event", "ended")) continue;
        const auto activity = element.find("Activity");
        if (activity == element.end() || !activity->is_object()) continue;
        const auto type = activity->find("type");
        if (type == activity->end() || !type->is_string() || !type->get_ref<const std::string&>().starts_with("library."))
            continue;
        const auto context = activity->find("Context");
        if (context == activity->end() || !context->is_object()) return true;
        const auto section = context->find("librarySectionID");
        if (section == context->end() || section->is_null()) return true;
        const std::optional<QString> key = textFormOf(*section);
        if (key && musicSectionKeys.contains(*key)) return true;
    }
    return false;
}

PlexLibraryChanges::PlexLibraryChanges(QUrl serverAddress, plex::Headers headers, std::function<void()> onDown,
                                       std::function<QSet<QString>()> musicSectionKeys, ks::Clock& clock,
                                       QObject* parent)
    : QObject(parent), address_(plexNotificationsUri(serverAddress)), headers_(std::move(headers)),
      onDown_(std::move(onDown)), sectionKeys_(std::move(musicSectionKeys)), clock_(clock),
      connectTimer_(clock.makeTimer()), pingTimer_(clock.makeTimer()), pauseTimer_(clock.makeTimer()) {
    connectTimer_->onTimeout = [this] {
        ks::debugLog(QStringLiteral("plex: No answer from the server socket at %1").arg(plex::hostOf(address_)));
        if (socket_) socketDown(socket_);
    };
    pingTimer_->setRepeating(true);
    pingTimer_->onTimeout = [this] {
        if (socket_) socket_->ping();
    };
    pauseTimer_->onTimeout = [this] { open(); };
}

PlexLibraryChanges::~PlexLibraryChanges() { stop(); }

void PlexLibraryChanges::start() {
    if (running_) return;
    running_ = true;
    pauseMs_ = firstPauseMs;
    open();
}

void PlexLibraryChanges::stop() {
    running_ = false;
    connectTimer_->stop();
    pingTimer_->stop();
    pauseTimer_->stop();
    closeSocket();
}

void PlexLibraryChanges::closeSocket() {
    if (!socket_) return;
    QWebSocket* socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void PlexLibraryChanges::open() {
    if (!running_) return;
    closeSocket();
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_ = socket;
    openedAtMs_ = -1;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket != socket_) return;
        connectTimer_->stop();
        openedAtMs_ = clock_.monotonicMs();
        pingTimer_->start(pingIntervalMs);
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket != socket_) return;
        Json message;
        try {
            message = JsonAnswer::parseText(text);
        } catch (const std::exception&) {
            return; // not JSON: no change
        }
        if (plexLibraryChanged(message, sectionKeys_ ? sectionKeys_() : QSet<QString>{})) Q_EMIT changed();
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { socketDown(socket); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) { socketDown(socket); });

    QNetworkRequest request(address_);
    for (const auto& [name, value] : headers_) request.setRawHeader(name, value);
    connectTimer_->start(connectLimitMs);
    socket->open(request);
}

void PlexLibraryChanges::socketDown(QWebSocket* socket) {
    if (socket != socket_ || !running_) return;
    connectTimer_->stop();
    pingTimer_->stop();
    const bool lasted = openedAtMs_ >= 0 && clock_.monotonicMs() - openedAtMs_ > lastingConnectionMs;
    closeSocket();
    if (lasted) pauseMs_ = firstPauseMs;
    const qint64 pause = pauseMs_;
    pauseMs_ = std::min(pauseMs_ * 2, longestPauseMs);
    pauseTimer_->start(pause);
    if (onDown_) onDown_();
}

} // namespace app
