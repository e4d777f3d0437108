/*
 * Speaks the Cast protocol to one device over a TLS connection and keeps what the device last
 * reported. Operations go through open, which connects once, player, which finds or launches the
 * media receiver, and ask, which numbers a request and suspends until its answer. Bytes come back
 * through the wire to heard and handle, which update the shared state (transportId_,
 * mediaSessionId_, lastMediaStatus_, volumeLevel_) before they wake the waiting request, so
 * operations read results from those fields. Until a media session is known, usually from
 * setTrack, setNext, play, pause and seek are refused.
 */
#include "ks_core/cast/google_cast_speaker.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/cast/cast_refused.h"

#include <QSslSocket>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace ks {

namespace ns = castchannel;

namespace {

// Holds the TLS socket. Bytes stay unread in it until start(), and one loss is reported once,
// however many socket signals it causes.
class TlsWire final : public CastWire {
public:
    TlsWire() {
        socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(&socket_, &QSslSocket::readyRead, this, [this] { deliver(); });
        QObject::connect(&socket_, &QSslSocket::disconnected, this, [this] { end(); });
        // Before encryption an error belongs to connectCastWire, which reports it itself.
        QObject::connect(&socket_, &QSslSocket::errorOccurred, this, [this] {
            if (encrypted_) end();
        });
    }

    QSslSocket& socket() { return socket_; }
    void markEncrypted() { encrypted_ = true; }

    void start() override {
        started_ = true;
        // Bytes may have arrived before start(), with no further readyRead to announce them. The
        // call is queued so that the caller finishes its setup before it hears them.
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
    }
    void send(const QByteArray& bytes) override { socket_.write(bytes); }
    void close() override {
        ended_ = true; // a closing owner is not told of its own close
        socket_.abort();
    }

private:
    void deliver() {
        if (!started_ || ended_) return;
        const QByteArray bytes = socket_.readAll();
        if (!bytes.isEmpty()) Q_EMIT received(bytes);
    }
    void end() {
        if (ended_) return;
        ended_ = true;
        Q_EMIT ended();
    }

    QSslSocket socket_;
    bool encrypted_ = false;
    bool started_ = false;
    bool ended_ = false;
};

// Only an address of the file host may reach a device whose certificate is not checked: such
// addresses carry their token in the path, so one with user info or a query is someone else's.
void requireSendable(const QUrl& url) {
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        throw Error(QStringLiteral("Only the player's own file addresses are sent to a Google Cast speaker."));
}

double secondsOf(Duration duration) {
    return static_cast<double>(wholeMilliseconds(duration)) / 1000.0;
}

QString typeOf(const nlohmann::ordered_json& payload) {
    const auto type = payload.find("type");
    return type != payload.end() && type->is_string() ? QString::fromStdString(type->get<std::string>()) : QString();
}

QString textOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

// Waits for whichever comes first: encryption, a socket error or the time limit. The first two
// both signal `done`, so `encrypted` decides on success and `answered` just chooses the reason in
// the error.
QCoro::Task<std::unique_ptr<CastWire>> connectCastWire(QString host, int port) {
    auto wire = std::make_unique<TlsWire>();
    auto done = std::make_shared<OneShot>();
    bool encrypted = false;
    QObject::connect(&wire->socket(), &QSslSocket::encrypted, done.get(), [&encrypted, done] {
        encrypted = true;
        done->signal();
    });
    QObject::connect(&wire->socket(), &QSslSocket::errorOccurred, done.get(), [done] { done->signal(); });
    wire->socket().connectToHostEncrypted(host, static_cast<quint16>(port));
    const bool answered = co_await OneShot::wait(done, Clock::system(), castConnectLimitMs);
    // One lambda writes to a local of this coroutine and both hold `done`, so they are cut before
    // the wire is handed on.
    QObject::disconnect(&wire->socket(), nullptr, done.get(), nullptr);
    if (!encrypted) {
        const QString reason = answered ? wire->socket().errorString() : QStringLiteral("no answer within 5 s");
        wire->socket().abort();
        throw Error(QStringLiteral("Could not connect to the speaker at %1:%2 (%3).").arg(host).arg(port).arg(reason));
    }
    wire->markEncrypted();
    co_return std::unique_ptr<CastWire>(std::move(wire));
}

GoogleCastSpeaker::GoogleCastSpeaker(QString host, int port, QString name)
    : GoogleCastSpeaker(std::move(name), [host, port] { return connectCastWire(host, port); }) {}

GoogleCastSpeaker::GoogleCastSpeaker(QString name, CastConnector connector, Clock& clock)
    : name_(std::move(name)), connector_(std::move(connector)), clock_(clock) {}

GoogleCastSpeaker::~GoogleCastSpeaker() { close(); }

// Operations share one attempt. The first to arrive makes it, others wait for its signal, and its
// outcome stays in opening_, so after a failed attempt later operations get the same exception
// again instead of a new try.
QCoro::Task<void> GoogleCastSpeaker::open() {
    if (!opening_) {
        opening_ = std::make_shared<Opening>();
        co_await connectOnce(opening_);
    }
    const std::shared_ptr<Opening> opening = opening_;
    if (!opening->shot->signalled()) {
        // Another operation is connecting: its attempt ends within the connect limit.
        co_await OneShot::wait(opening->shot, clock_, castConnectLimitMs + 1000);
        if (!opening->shot->signalled()) throw Error(QStringLiteral("The speaker %1 did not connect.").arg(name_));
    }
    if (opening->failure) std::rethrow_exception(opening->failure);
    if (ended_) throw Error(QStringLiteral("The device went away"));
}

// Stores a failure instead of throwing it, so that the signal at the end is reached either way and
// waiting operations see the same outcome as the first.
QCoro::Task<void> GoogleCastSpeaker::connectOnce(std::shared_ptr<Opening> opening) {
    try {
        std::unique_ptr<CastWire> wire = co_await connector_();
        wire_ = std::move(wire);
        // Both handlers are in place before start(), which lets the first bytes through.
        QObject::connect(wire_.get(), &CastWire::received, wire_.get(), [this](const QByteArray& bytes) { heard(bytes); });
        QObject::connect(wire_.get(), &CastWire::ended, wire_.get(), [this] { gone(); });
        wire_->start();
        const nlohmann::ordered_json connect{{"type", "CONNECT"}};
        send(ns::platform, ns::connection, connect);
        heartbeat_ = clock_.makeTimer();
        heartbeat_->setRepeating(true);
        heartbeat_->onTimeout = [this] {
            const nlohmann::ordered_json ping{{"type", "PING"}};
            // send throws once the connection is gone, and a timer callback has no caller here to
            // catch that.
            if (wire_ && !ended_) send(ns::platform, ns::heartbeat, ping);
        };
        heartbeat_->start(heartbeatMs);
    } catch (...) {
        opening->failure = std::current_exception();
    }
    opening->shot->signal();
}

void GoogleCastSpeaker::send(const QString& destination, const QString& space, const nlohmann::ordered_json& payload) {
    if (!wire_ || ended_) throw Error(QStringLiteral("The device went away"));
    wire_->send(castFrame(destination, space, payload));
}

// Sends a request under a new id and suspends until handle finds that id in an answer, failPending
// ends it or time runs out. The parameters are values because they must outlive the suspension.
QCoro::Task<nlohmann::json> GoogleCastSpeaker::ask(QString destination, QString space,
                                                   nlohmann::ordered_json payload) {
    const qint64 id = ++requestCounter_;
    auto waiter = std::make_shared<Waiter>();
    // Registered before sending, so that an answer cannot come before its waiter.
    pending_[id] = waiter;
    payload["requestId"] = id;
    try {
        send(destination, space, payload);
    } catch (...) {
        pending_.erase(id);
        throw;
    }
    const bool answered = co_await OneShot::wait(waiter->shot, clock_, answerLimitMs);
    if (!answered) {
        // A late answer then finds no waiter, though handle still takes in the status it carries.
        pending_.erase(id);
        throw Error(typeOf(payload) + QStringLiteral(": no answer"));
    }
    if (waiter->failure) std::rethrow_exception(waiter->failure);
    co_return std::move(*waiter->answer);
}

void GoogleCastSpeaker::heard(const QByteArray& bytes) {
    QList<CastMessage> messages;
    try {
        messages = reader_.add(bytes);
    } catch (const CastFrameTooLong& tooLong) {
        debugLog(QStringLiteral("cast: %1 dropped: %2").arg(name_, tooLong.message()));
        // TlsWire does not report its own close, so gone() is called by hand.
        if (wire_) wire_->close();
        gone();
        return;
    }
    for (const CastMessage& message : messages) {
        if (ended_) return;
        try {
            handle(message);
        } catch (const std::exception& failure) {
            debugLog(QStringLiteral("cast: %1: %2").arg(name_, messageOf(failure)));
        }
    }
}

// Routes one message by its namespace: a heartbeat PING is answered, a CLOSE from the app in use
// marks it lost, and the rest updates the state and wakes the request whose id it carries. A
// status that nobody asked for is taken in the same way.
void GoogleCastSpeaker::handle(const CastMessage& message) {
    const nlohmann::json& payload = message.payload;
    const QString type = textOf(payload, "type");
    if (message.space == ns::heartbeat) {
        if (type == QLatin1String("PING")) {
            const nlohmann::ordered_json pong{{"type", "PONG"}};
            send(message.source, ns::heartbeat, pong);
        }
        return;
    }
    if (message.space == ns::connection) {
        if (type == QLatin1String("CLOSE") && transportId_ && message.source == *transportId_) lost_ = true;
        return;
    }
    // State first, waiter last: when ask returns, transportId_, volumeLevel_ and lastMediaStatus_
    // already hold what the answer said. player, volume and read rely on this.
    if (type == QLatin1String("RECEIVER_STATUS")) receiverStatus(payload);
    if (type == QLatin1String("MEDIA_STATUS")) mediaStatus(payload);
    const auto requestId = payload.find("requestId");
    if (requestId == payload.end() || !requestId->is_number_integer()) return;
    const auto waiting = pending_.find(requestId->get<qint64>());
    if (waiting == pending_.end()) return;
    const std::shared_ptr<Waiter> waiter = waiting->second;
    pending_.erase(waiting);
    static const QStringList refusals{QStringLiteral("LOAD_FAILED"), QStringLiteral("LOAD_CANCELLED"),
                                      QStringLiteral("INVALID_REQUEST"), QStringLiteral("INVALID_PLAYER_STATE"),
                                      QStringLiteral("LAUNCH_ERROR")};
    if (refusals.contains(type))
        waiter->failure = std::make_exception_ptr(CastRefused(type + QStringLiteral(": ") + textOf(payload, "reason")));
    else
        waiter->answer = payload;
    waiter->shot->signal();
}

void GoogleCastSpeaker::receiverStatus(const nlohmann::json& payload) {
    const auto status = payload.find("status");
    if (status == payload.end() || !status->is_object()) return;
    const auto volume = status->find("volume");
    if (volume != status->end() && volume->is_object()) {
        const auto level = volume->find("level");
        if (level != volume->end() && level->is_number()) volumeLevel_ = level->get<double>();
    }
    const auto applications = status->find("applications");
    if (applications != status->end() && applications->is_array() && !applications->empty()) {
        const nlohmann::json& first = applications->front();
        const auto transport = first.is_object() ? first.find("transportId") : first.end();
        if (first.is_object() && textOf(first, "appId") == ns::mediaReceiverApp && transport != first.end() &&
            transport->is_string()) {
            const QString id = QString::fromStdString(transport->get<std::string>());
            // Statuses repeat the same id; a new one needs a CONNECT, which has to come before
            // media requests to it.
            if (!transportId_ || *transportId_ != id) {
                transportId_ = id;
                sessionId_ = textOf(first, "sessionId");
                const nlohmann::ordered_json connect{{"type", "CONNECT"}};
                send(id, ns::connection, connect);
            }
            if (launchWaiter_) launchWaiter_->signal();
            return;
        }
    }
    // Another app, or none, now runs where the media receiver was. Without a known transport id
    // the receiver has merely not started yet, and nothing is lost.
    if (transportId_) {
        lost_ = true;
        transportId_.reset();
    }
}

// Merges the first entry into the last status, because an update may carry just what changed: a
// lone playerState PAUSED after a full status leaves media and its duration in place. An empty
// list forgets the status.
void GoogleCastSpeaker::mediaStatus(const nlohmann::json& payload) {
    const auto status = payload.find("status");
    if (status == payload.end() || !status->is_array()) return;
    if (status->empty()) {
        lastMediaStatus_.reset();
        return;
    }
    const nlohmann::json& entry = status->front();
    if (!entry.is_object()) return;
    nlohmann::json merged = lastMediaStatus_.value_or(nlohmann::json::object());
    for (auto each = entry.begin(); each != entry.end(); ++each) merged[each.key()] = each.value();
    // The merge alone would keep naming the item that ended.
    if (textOf(entry, "playerState") == QLatin1String("IDLE")) merged.erase("media");
    lastMediaStatus_ = std::move(merged);
    const auto session = entry.find("mediaSessionId");
    if (session != entry.end() && session->is_number_integer()) mediaSessionId_ = session->get<qint64>();
}

// ended_ is set before the waiters fail, so that a resumed caller gets an error from send instead
// of using a wire that is gone.
void GoogleCastSpeaker::gone() {
    if (ended_) return;
    ended_ = true;
    if (heartbeat_) heartbeat_->stop();
    if (wire_) {
        wire_->disconnect();
        wire_.release()->deleteLater(); // it may be the sender of the signal being handled
    }
    failPending(QStringLiteral("The device went away"));
}

void GoogleCastSpeaker::failPending(const QString& sentence) {
    // Moved out first: a resumed caller may change pending_ while this loop runs.
    std::map<qint64, std::shared_ptr<Waiter>> waiting = std::move(pending_);
    pending_.clear();
    for (auto& [id, waiter] : waiting) {
        waiter->failure = std::make_exception_ptr(Error(sentence));
        waiter->shot->signal();
    }
}

// Gives the transport id of the running media receiver. A known id is returned at once; otherwise
// the device is asked for its status, since the app may already run, and a LAUNCH goes out if it
// does not. The id itself is filled in by receiverStatus.
QCoro::Task<QString> GoogleCastSpeaker::player() {
    co_await open();
    // A member named in co_return would be moved from: hand back copies.
    if (transportId_) {
        const QString known = *transportId_;
        co_return known;
    }
    // Made before the request, because the status that answers it can already signal it.
    launchWaiter_ = std::make_shared<OneShot>();
    const std::shared_ptr<OneShot> launched = launchWaiter_;
    const nlohmann::ordered_json getStatus{{"type", "GET_STATUS"}};
    co_await ask(ns::platform, ns::receiver, getStatus);
    // One LAUNCH per speaker object: when another app has taken the device over, the receiver is
    // not started again over it.
    if (!transportId_ && !launchSent_) {
        launchSent_ = true;
        nlohmann::ordered_json launch{{"type", "LAUNCH"}, {"appId", ns::mediaReceiverApp.toStdString()}};
        launch["requestId"] = ++requestCounter_;
        // Sent without ask: success shows as a receiver status, which signals `launched`.
        send(ns::platform, ns::receiver, launch);
    }
    if (!transportId_) {
        co_await OneShot::wait(launched, clock_, launchLimitMs);
        if (!transportId_)
            throw Error(QStringLiteral("The media receiver of %1 did not start within 15 s.").arg(name_));
    }
    lost_ = false;
    const QString started = *transportId_;
    co_return started;
}

nlohmann::ordered_json GoogleCastSpeaker::mediaOf(const CastLoad& load) const {
    requireSendable(load.url);
    if (load.artUrl) requireSendable(*load.artUrl);
    nlohmann::ordered_json metadata{{"metadataType", 3},
                                    {"title", load.item.title.toStdString()},
                                    {"artist", load.item.artist.toStdString()},
                                    {"albumName", load.item.album.toStdString()}};
    if (load.artUrl) metadata["images"] = nlohmann::ordered_json::array({{{"url", load.artUrl->toString().toStdString()}}});
    nlohmann::ordered_json media;
    media["contentId"] = load.url.toString().toStdString();
    media["contentType"] = load.contentType.toStdString();
    media["streamType"] = "BUFFERED";
    media["duration"] = secondsOf(load.item.duration.value_or(Duration{0}));
    media["metadata"] = std::move(metadata);
    return media;
}

// Sends a request about the loaded media. Without a session it refuses locally; it does not
// connect or launch, since a session id comes from a device already connected.
QCoro::Task<nlohmann::json> GoogleCastSpeaker::command(nlohmann::ordered_json payload) {
    if (!mediaSessionId_ || !transportId_) throw CastRefused(typeOf(payload) + QStringLiteral(": nothing loaded"));
    payload["mediaSessionId"] = *mediaSessionId_;
    co_return co_await ask(*transportId_, ns::media, payload);
}

// Finds the id the device gave to a queue entry, by its address. None when the answer lists no
// items or no entry matches; setNext then has no id to remove later.
std::optional<qint64> GoogleCastSpeaker::itemOf(const nlohmann::json& answer, const QString& contentId) const {
    const auto status = answer.find("status");
    if (status == answer.end() || !status->is_array() || status->empty() || !status->front().is_object())
        return std::nullopt;
    const auto items = status->front().find("items");
    if (items == status->front().end() || !items->is_array()) return std::nullopt;
    for (const nlohmann::json& item : *items) {
        if (!item.is_object()) continue;
        const auto media = item.find("media");
        if (media == item.end() || !media->is_object() || textOf(*media, "contentId") != contentId) continue;
        const auto id = item.find("itemId");
        if (id != item.end() && id->is_number_integer()) return id->get<qint64>();
    }
    return std::nullopt;
}

// mediaOf runs before the fields change, so an address it refuses leaves them as they were. The
// session id that play and setNext need arrives through mediaStatus.
QCoro::Task<void> GoogleCastSpeaker::setTrack(CastLoad load) {
    const QString transport = co_await player();
    nlohmann::ordered_json request{{"type", "LOAD"}, {"autoplay", false}, {"currentTime", 0}};
    request["media"] = mediaOf(load);
    linedUpItemId_.reset();
    linedUpContentId_.reset();
    currentContentId_ = load.url.toString();
    co_await ask(transport, ns::media, request);
}

// Removes the entry lined up before, inserts the new one, then asks for the status to learn the
// item id that a later removal needs.
QCoro::Task<void> GoogleCastSpeaker::setNext(std::optional<CastLoad> load) {
    const QString transport = co_await player();
    if (!mediaSessionId_) throw CastRefused(QStringLiteral("Nothing loaded to follow"));
    if (linedUpItemId_) {
        nlohmann::ordered_json remove{{"type", "QUEUE_REMOVE"}, {"mediaSessionId", *mediaSessionId_}};
        remove["itemIds"] = nlohmann::ordered_json::array({*linedUpItemId_});
        co_await ask(transport, ns::media, remove);
        // Forgotten after the removal was accepted: if that request fails, the next call tries to
        // remove the entry again.
        linedUpItemId_.reset();
        linedUpContentId_.reset();
    }
    if (!load) co_return;
    nlohmann::ordered_json item{{"media", mediaOf(*load)}, {"autoplay", true}, {"preloadTime", 10}};
    nlohmann::ordered_json insert{{"type", "QUEUE_INSERT"}, {"mediaSessionId", *mediaSessionId_}};
    insert["items"] = nlohmann::ordered_json::array({item});
    co_await ask(transport, ns::media, insert);
    const QString contentId = load->url.toString();
    // Noted even if no item id is found below, since read recognises the next item by its address
    // and stateOf checks that one is lined up.
    linedUpContentId_ = contentId;
    const nlohmann::ordered_json getStatus{{"type", "GET_STATUS"}};
    const nlohmann::json answer = co_await ask(transport, ns::media, getStatus);
    linedUpItemId_ = itemOf(answer, contentId);
}

QCoro::Task<void> GoogleCastSpeaker::play() {
    const nlohmann::ordered_json request{{"type", "PLAY"}};
    co_await command(request);
}

QCoro::Task<void> GoogleCastSpeaker::pause() {
    const nlohmann::ordered_json request{{"type", "PAUSE"}};
    co_await command(request);
}

QCoro::Task<void> GoogleCastSpeaker::seek(Duration position) {
    const nlohmann::ordered_json request{{"type", "SEEK"}, {"currentTime", secondsOf(position)}};
    co_await command(request);
}

// Nothing loaded counts as stopped already, so unlike pause this is no refusal. Dropping the
// session makes a later play a CastRefused until the device reports a session again.
QCoro::Task<void> GoogleCastSpeaker::stop() {
    if (!mediaSessionId_ || !transportId_) co_return;
    const nlohmann::ordered_json request{{"type", "STOP"}};
    co_await command(request);
    mediaSessionId_.reset();
    lastMediaStatus_.reset();
}

QCoro::Task<int> GoogleCastSpeaker::volume() {
    co_await open();
    const nlohmann::ordered_json request{{"type", "GET_STATUS"}};
    co_await ask(ns::platform, ns::receiver, request);
    // receiverStatus has just taken in the level. Rounding matters: 0.29 * 100 comes out slightly
    // below 29 and would be cut to 28.
    co_return static_cast<int>(std::lround(volumeLevel_ * 100));
}

QCoro::Task<void> GoogleCastSpeaker::setVolume(int level) {
    co_await open();
    nlohmann::ordered_json request{{"type", "SET_VOLUME"}};
    request["volume"] = {{"level", std::clamp(level, 0, 100) / 100.0}};
    co_await ask(ns::platform, ns::receiver, request);
}

QCoro::Task<void> GoogleCastSpeaker::release() {
    if (!sessionId_ || !wire_ || ended_) co_return;
    // Dropped first, so that the status reporting the app as stopped does not set lost_.
    transportId_.reset();
    const nlohmann::ordered_json request{{"type", "STOP"}, {"sessionId", sessionId_->toStdString()}};
    co_await ask(ns::platform, ns::receiver, request);
}

QCoro::Task<CastReading> GoogleCastSpeaker::read() {
    // The receiver app is gone: report that something plays under an address that no item has,
    // without calling player(), which might launch the receiver.
    if (lost_) co_return CastReading{CastState::playing, Duration{0}, Duration{0}, QStringLiteral("cast:other")};
    const QString transport = co_await player();
    const nlohmann::ordered_json request{{"type", "GET_STATUS"}};
    co_await ask(transport, ns::media, request);
    const nlohmann::json status = lastMediaStatus_.value_or(nlohmann::json::object());
    const auto mediaFound = status.find("media");
    const nlohmann::json media =
        mediaFound != status.end() && mediaFound->is_object() ? *mediaFound : nlohmann::json::object();
    const QString contentId = textOf(media, "contentId");
    // The device moved on to the lined-up item by itself. It becomes the current one, and clearing
    // the lined-up fields before stateOf makes its own end read as stopped rather than loading.
    if (!contentId.isEmpty() && linedUpContentId_ && contentId == *linedUpContentId_) {
        currentContentId_ = contentId;
        linedUpItemId_.reset();
        linedUpContentId_.reset();
    }
    auto millisecondsOf = [](const nlohmann::json& object, const char* key) {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_number()) return Duration{0};
        return Duration(std::chrono::milliseconds(std::llround(found->get<double>() * 1000)));
    };
    CastReading reading;
    reading.state = stateOf();
    reading.position = millisecondsOf(status, "currentTime");
    reading.duration = millisecondsOf(media, "duration");
    // An idle status names no media, so the last known address stands in.
    reading.uri = !contentId.isEmpty() ? contentId : currentContentId_.value_or(QString());
    co_return reading;
}

CastState GoogleCastSpeaker::stateOf() const {
    if (!lastMediaStatus_) return CastState::stopped;
    const QString state = textOf(*lastMediaStatus_, "playerState");
    if (state == QLatin1String("PLAYING")) return CastState::playing;
    if (state == QLatin1String("PAUSED")) return CastState::paused;
    if (state == QLatin1String("BUFFERING") || state == QLatin1String("LOADING")) return CastState::loading;
    // Finished with an item lined up is the gap between two tracks; reported as loading, it is not
    // taken for the end of playback.
    if (state == QLatin1String("IDLE") && textOf(*lastMediaStatus_, "idleReason") == QLatin1String("FINISHED") &&
        linedUpContentId_)
        return CastState::loading;
    return CastState::stopped;
}

// Also run by the destructor, and possible after gone(). Signals are cut before the wire closes,
// so gone() is not triggered, and requests still waiting fail with a sentence of their own.
void GoogleCastSpeaker::close() {
    if (heartbeat_) heartbeat_->stop();
    if (wire_) {
        wire_->disconnect();
        wire_->close();
        wire_.release()->deleteLater();
    }
    ended_ = true;
    failPending(QStringLiteral("The speaker %1 was closed.").arg(name_));
}

} // namespace ks
