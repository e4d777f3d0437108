#pragma once

#include "ks_core/cast/cast_target.h"
#include "ks_core/cast/multicast_route.h"
#include "ks_core/cast/upnp_soap.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace ks {

// What a renderer's device description says of it.
struct UpnpDescription {
    QString id;
    QString name;
    QString maker;
    QString model;
    QUrl transport;
    QString transportType;
    std::optional<QUrl> rendering;
    std::optional<QUrl> connections;
    QString renderingType;
    QString connectionsType;

    bool operator==(const UpnpDescription&) const = default;

    // None when the device has no AVTransport service. Control URLs are resolved against `location`
    // and must be HTTP addresses on its host (any port): throws Error with a sentence otherwise.
    static std::optional<UpnpDescription> parse(const QString& text, const QUrl& location);
};

// The formats a renderer takes, from its ConnectionManager's sink list.
CastAbility upnpAbilityFrom(const QString& sink, int maxRate);
SpeakerKind upnpKindOf(const QString& maker, const QString& model, const QString& name);

// A generic UPnP/DLNA media renderer.
class UpnpTarget final : public CastTarget {
public:
    UpnpTarget(UpnpDescription description, QUrl location, CastAbility ability)
        : description_(std::move(description)), location_(std::move(location)), ability_(std::move(ability)) {}

    const UpnpDescription& description() const { return description_; }
    const QUrl& location() const { return location_; }

    QString id() const override { return description_.id; }
    QString name() const override { return description_.name; }
    QString host() const override { return description_.transport.host(); }
    int port() const override;
    SpeakerKind kind() const override;
    QString maker() const override { return description_.maker; }
    std::optional<QString> brand() const override { return std::nullopt; }
    CastAbility ability() const override { return ability_; }
    std::unique_ptr<CastSpeaker> open() const override;
    nlohmann::ordered_json toJson() const override;
    static UpnpTarget fromJson(const nlohmann::json& json);

private:
    UpnpDescription description_;
    QUrl location_;
    CastAbility ability_;
};

// The renderers that answer an SSDP search for media renderers and take FLAC, MP3 or WAV, sorted
// by lower-cased name; Sonos players are left to the Sonos search. A description is fetched only
// from the host that answered.
QCoro::Task<QList<UpnpTarget>> findUpnp(qint64 waitMs = 2000, MulticastRoute route = MulticastRoute::ssdp());
constexpr qint64 upnpDescriptionStageMs = 3000;

// Drives a renderer's AVTransport, and its RenderingControl for the volume.
class UpnpSpeaker final : public CastSpeaker {
public:
    explicit UpnpSpeaker(UpnpTarget target);
    ~UpnpSpeaker() override;

    QString name() const override { return target_.description().name; }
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
    QNetworkAccessManager& client();

    UpnpTarget target_;
    AvTransport transport_;
    std::unique_ptr<QNetworkAccessManager> client_;
};

} // namespace ks
