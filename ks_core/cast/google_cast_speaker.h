#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/cast/cast_frame.h"
#include "ks_core/cast/cast_speaker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ks {

// The byte connection to a Cast device.
class CastWire : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Called once the listeners are attached: bytes are delivered from then on.
    virtual void start() = 0;
    virtual void send(const QByteArray& bytes) = 0;
    virtual void close() = 0;

Q_SIGNALS:
    void received(const QByteArray& bytes);
    // The stream ended or failed; sent once.
    void ended();
};

// Opens the wire to a device, failing when it cannot be had.
using CastConnector = std::function<QCoro::Task<std::unique_ptr<CastWire>>()>;

// A TLS connection to host and port, made within 5 s. Cast devices present certificates that no
// authority signed, so none is checked: nothing secret may travel on this connection.
QCoro::Task<std::unique_ptr<CastWire>> connectCastWire(QString host, int port);
constexpr qint64 castConnectLimitMs = 5000;

// Drives one Google Cast device over the Cast channel: connects on first use, keeps the
// connection alive with heartbeats, starts the default media receiver, loads one item at a time
// and lines up the next in the receiver's queue. Answers are matched to requests by request id,
// so requests may overlap. Only addresses without user info or query (the file host's token
// addresses) are sent to the device. UI thread only.
class GoogleCastSpeaker final : public CastSpeaker {
public:
    static constexpr qint64 answerLimitMs = 10'000;
    static constexpr qint64 launchLimitMs = 15'000;
    static constexpr qint64 heartbeatMs = 5000;

    GoogleCastSpeaker(QString host, int port, QString name);
    GoogleCastSpeaker(QString name, CastConnector connector, Clock& clock = Clock::system());
    ~GoogleCastSpeaker() override;

    QString name() const override { return name_; }
    QCoro::Task<CastReading> read() override;
    QCoro::Task<void> setTrack(CastLoad load) override;
    QCoro::Task<void> setNext(std::optional<CastLoad> load) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> seek(Duration position) override;
    QCoro::Task<int> volume() override;
    QCoro::Task<void> setVolume(int level) override;
    QCoro::Task<void> release() override;
    void close() override;

private:
    struct Waiter {
        std::shared_ptr<OneShot> shot = std::make_shared<OneShot>();
        std::optional<nlohmann::json> answer;
        std::exception_ptr failure;
    };
    struct Opening {
        std::shared_ptr<OneShot> shot = std::make_shared<OneShot>();
        std::exception_ptr failure;
    };

    QCoro::Task<void> open();
    QCoro::Task<void> connectOnce(std::shared_ptr<Opening> opening);
    QCoro::Task<QString> player();
    QCoro::Task<nlohmann::json> ask(QString destination, QString space, nlohmann::ordered_json payload);
    QCoro::Task<nlohmann::json> command(nlohmann::ordered_json payload);
    void send(const QString& destination, const QString& space, const nlohmann::ordered_json& payload);
    void heard(const QByteArray& bytes);
    void handle(const CastMessage& message);
    void receiverStatus(const nlohmann::json& payload);
    void mediaStatus(const nlohmann::json& payload);
    void gone();
    void failPending(const QString& sentence);
    CastState stateOf() const;
    nlohmann::ordered_json mediaOf(const CastLoad& load) const;
    std::optional<qint64> itemOf(const nlohmann::json& answer, const QString& contentId) const;

    QString name_;
    CastConnector connector_;
    Clock& clock_;

    std::unique_ptr<CastWire> wire_;
    std::shared_ptr<Opening> opening_;
    std::unique_ptr<ClockTimer> heartbeat_;
    CastFrameReader reader_;
    bool ended_ = false;

    std::map<qint64, std::shared_ptr<Waiter>> pending_;
    qint64 requestCounter_ = 0;

    std::optional<QString> transportId_;
    std::optional<QString> sessionId_;
    std::shared_ptr<OneShot> launchWaiter_;
    bool launchSent_ = false;
    bool lost_ = false;

    std::optional<qint64> mediaSessionId_;
    std::optional<QString> currentContentId_;
    std::optional<qint64> linedUpItemId_;
    std::optional<QString> linedUpContentId_;

    std::optional<nlohmann::json> lastMediaStatus_;
    double volumeLevel_ = 0;
};

} // namespace ks
