/*
 * Tells the app that a server's library may have changed, and reads and writes the turned-off
 * state by revision. Changes come by push from an event socket pinned to the server's key, or by
 * poll from a short mark a caller can compare with the last one. A listener connecting to
 * pushedChanges opens the socket, and changes_ holds that feed until the listeners are gone. Both
 * state calls end in revOf, so an answer without a readable revision fails.
 */
#include "app/backends/ksserver/ks_server_backend.h"

#include "app/backends/ksserver/ks_pinned_client.h"
#include "app/core/server_socket_changes.h"
#include "ks_core/base/error.h"

#include <QMetaMethod>
#include <QNetworkRequest>
#include <QWebSocket>

#include <cmath>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// Each check guards the next, so a message of an odd shape is simply no change: {"kind":"reset"}
// counts, {"kind":5} and a missing message don't.
bool isLibraryChange(const std::optional<Json>& message) {
    if (!message || !message->is_object()) return false;
    const auto kind = message->find("kind");
    if (kind == message->end() || !kind->is_string()) return false;
    const std::string text = kind->get<std::string>();
    return text == "library.changed" || text == "reset";
}

qint64 revOf(const Json& answer) {
    const auto rev = answer.is_object() ? answer.find("rev") : answer.end();
    if (!answer.is_object() || rev == answer.end() || !rev->is_number())
        throw ks::Error(QStringLiteral("The KS Server sent a revision this app can't read."));
    // A whole number is read directly, since a double would round revisions above 2^53; a fraction
    // such as 41.9 is cut to 41.
    if (rev->is_number_integer()) return rev->get<qint64>();
    return static_cast<qint64>(std::trunc(rev->get<double>()));
}

} // namespace

QUrl KsServerBackend::eventsUri() const {
    // Resolving keeps the base path up to its last slash: /ks/ gives /ks/v1/events, while /ks
    // would give /v1/events.
    QUrl events = uri_.resolved(QUrl(QStringLiteral("v1/events")));
    events.setScheme(QStringLiteral("wss"));
    return events;
}

ServerSocketChanges* KsServerBackend::eventFeed(std::function<bool(const std::optional<Json>&)> isChange) {
    ServerSocketChanges::Options options;
    options.reopenIsChange = true;
    // The callbacks hold a bare this, so they ask this weak pointer before touching a member; the
    // key is shared with them and needs no such check.
    const std::weak_ptr<int> alive = alive_;
    options.onDown = [this, alive] {
        if (!alive.expired() && onNoConnection_) onNoConnection_();
    };
    // Each opening pins the socket to the key and carries the token of that moment, so that a
    // reconnection after a renewal uses the new one.
    const std::shared_ptr<KsServerKey> key = key_;
    options.connect = [this, alive, key](QWebSocket& socket, const QNetworkRequest& request) {
        QNetworkRequest opened = request;
        opened.setSslConfiguration(KsPinnedClient::pinnedConfiguration());
        if (!alive.expired())
            opened.setRawHeader("authorization", socketHeaders().value(QStringLiteral("authorization")).toUtf8());
        KsPinnedClient::pin(socket, key);
        socket.open(opened);
    };
    ServerSocketChanges::Headers headers;
    const QMap<QString, QString> current = socketHeaders();
    for (auto it = current.constBegin(); it != current.constEnd(); ++it) headers.append({it.key().toUtf8(), it.value().toUtf8()});
    return new ServerSocketChanges(std::move(isChange), eventsUri(), std::move(headers), std::move(options),
                                   ks::Clock::system(), this);
}

void KsServerBackend::connectNotify(const QMetaMethod& signal) {
    // Qt calls this for every new connection, so changes_ keeps a second listener from opening a
    // second socket.
    if (signal != QMetaMethod::fromSignal(&ks::MusicBackend::pushedChanges) || changes_) return;
    // Without events, a key or an account the feed stays empty: no socket is opened.
    if (!features_.contains(QStringLiteral("events")) || !key_->pinned() || !me_) return;
    changes_ = eventFeed(isLibraryChange);
    connect(changes_, &ServerSocketChanges::changed, this, &ks::MusicBackend::pushedChanges);
    changes_->listen();
}

void KsServerBackend::disconnectNotify(const QMetaMethod& signal) {
    const QMetaMethod pushed = QMetaMethod::fromSignal(&ks::MusicBackend::pushedChanges);
    if (signal != pushed) return;
    // One listener leaving doesn't mean that none is left, so the helper gets a function to ask Qt
    // whether the signal is still connected.
    ServerSocketChanges::dropWhenUnheard(this, changes_, [this, pushed] { return isSignalConnected(pushed); });
}

QCoro::Task<std::optional<QString>> KsServerBackend::changeMark() {
    try {
        const Json answer = co_await getJson(QStringLiteral("libraries"));
        QStringList entries;
        for (const Json& item : itemsOf(answer)) {
            const auto id = item.find("id");
            const auto count = item.find("trackCount");
            // An id that isn't a string enters as its JSON text, 7 as "7" and a missing one as
            // "null". Two libraries make a mark like "a:120,b:7", so a change that keeps the
            // counts keeps the mark.
            const QString idText = id != item.end() && id->is_string() ? QString::fromStdString(id->get<std::string>())
                                                                      : QString::fromStdString(id != item.end() ? id->dump() : "null");
            const QString countText = count == item.end() ? QStringLiteral("null") : QString::fromStdString(count->dump());
            entries.append(idText + u':' + countText);
        }
        co_return entries.join(u',');
    } catch (...) {
        // A failure gives no mark, which differs from the empty mark of an empty list.
        co_return std::nullopt;
    }
}

QCoro::Task<KsStatePage> KsServerBackend::stateSince(qint64 rev) {
    const Query query{{QStringLiteral("since"), QString::number(rev)}};
    const Json answer = co_await getJson(QStringLiteral("state/turned-off"), query);
    KsStatePage page;
    page.items = itemsOf(answer);
    const auto more = answer.find("more");
    page.more = more != answer.end() && more->is_boolean() && more->get<bool>();
    page.rev = revOf(answer);
    co_return page;
}

QCoro::Task<qint64> KsServerBackend::stateBatch(std::vector<Json> operations) {
    Json body{{"operations", Json(std::move(operations))}};
    const auto answer = co_await sendJson(QByteArray("POST"), QStringLiteral("state/batch"), std::move(body));
    // Without a body there is no new revision to go on from, so the call fails even if the server
    // took the operations.
    if (!answer) throw ks::Error(QStringLiteral("The KS Server sent no revision back."));
    co_return revOf(*answer);
}

} // namespace app
