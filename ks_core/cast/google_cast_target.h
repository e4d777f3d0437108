#pragma once

#include "ks_core/cast/cast_target.h"
#include "ks_core/cast/multicast_route.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace ks {

// A Google Cast device as its mDNS answer describes it. Immutable.
class GoogleCastTarget final : public CastTarget {
public:
    GoogleCastTarget(QString id, QString name, QString model, QString host, int port)
        : id_(std::move(id)), name_(std::move(name)), model_(std::move(model)), host_(std::move(host)), port_(port) {}

    const QString& model() const { return model_; }

    QString id() const override { return id_; }
    QString name() const override { return name_; }
    QString host() const override { return host_; }
    int port() const override { return port_; }
    SpeakerKind kind() const override;
    QString maker() const override { return QStringLiteral("Google Cast"); }
    std::optional<QString> brand() const override { return std::nullopt; }
    CastAbility ability() const override;
    std::unique_ptr<CastSpeaker> open() const override;
    nlohmann::ordered_json toJson() const override;
    static GoogleCastTarget fromJson(const nlohmann::json& json);

    bool operator==(const GoogleCastTarget& other) const {
        return id_ == other.id_ && name_ == other.name_ && model_ == other.model_ && host_ == other.host_ &&
               port_ == other.port_;
    }

private:
    QString id_;
    QString name_;
    QString model_;
    QString host_;
    int port_;
};

// The 40-byte mDNS question for the PTR records of "_googlecast._tcp.local".
QByteArray googleCastQuery();

// The target an answer packet names, or none when it lacks "fn" or "id" or is malformed.
std::optional<GoogleCastTarget> googleCastFrom(const QByteArray& packet, const QString& address);

// The dotted name at `offset` and the offset just after it. Compression pointers are followed at
// most `dnsNameMaxPointers` times and the name may hold at most 255 bytes; a name beyond either,
// or one that runs past the packet, is malformed and fails.
std::pair<QString, int> dnsName(const QByteArray& packet, int offset);
// The same name as its labels, for names whose labels may hold dots themselves (DNS-SD instances).
std::pair<QStringList, int> dnsLabels(const QByteArray& packet, int offset);
constexpr int dnsNameMaxPointers = 32;

// The devices that answer the query on every sending address, each once, sorted by lower-cased name.
QCoro::Task<QList<GoogleCastTarget>> findGoogleCast(qint64 waitMs = 2000, MulticastRoute route = MulticastRoute::mdns());

} // namespace ks
