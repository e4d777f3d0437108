#pragma once

#include "ks_core/cast/cast_target.h"
#include "ks_core/cast/multicast_route.h"
#include "ks_core/cast/upnp_soap.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>

#include <memory>

namespace ks {

// One Sonos zone group, driven through its coordinator. Immutable.
class SonosGroup final : public CastTarget {
public:
    SonosGroup(QString id, QString name, QString host, QStringList rooms, SpeakerKind kind = SpeakerKind::speaker)
        : id_(std::move(id)), name_(std::move(name)), host_(std::move(host)), rooms_(std::move(rooms)), kind_(kind) {}

    const QStringList& rooms() const { return rooms_; }
    SonosGroup withKind(SpeakerKind kind) const { return SonosGroup(id_, name_, host_, rooms_, kind); }

    QString id() const override { return id_; }
    QString name() const override { return name_; }
    QString host() const override { return host_; }
    int port() const override { return 1400; }
    SpeakerKind kind() const override { return kind_; }
    QString maker() const override { return QStringLiteral("Sonos"); }
    std::optional<QString> brand() const override { return QStringLiteral("sonos"); }
    CastAbility ability() const override;
    std::unique_ptr<CastSpeaker> open() const override;
    nlohmann::ordered_json toJson() const override;
    // A "kind" that names no SpeakerKind fails the read.
    static SonosGroup fromJson(const nlohmann::json& json);

    bool operator==(const SonosGroup& other) const {
        return id_ == other.id_ && name_ == other.name_ && host_ == other.host_ && rooms_ == other.rooms_ &&
               kind_ == other.kind_;
    }

private:
    QString id_;
    QString name_;
    QString host_;
    QStringList rooms_;
    SpeakerKind kind_;
};

// The groups of one zone group state document, sorted by lower-cased name, each of kind speaker.
QList<SonosGroup> sonosGroupsFrom(const QString& text);
SpeakerKind speakerKindOf(const QString& model);

// The household's groups as the first player to answer SSDP reports them; empty when none answers.
// A group is listed only when its coordinator is that player or another one that answered the
// search: an address that the state document alone names is never asked. The search goes on
// after the first answer only while it waits for such a coordinator. Players listen on port 1400;
// tests give another.
QCoro::Task<QList<SonosGroup>> findSonos(qint64 waitMs = 3000, MulticastRoute route = MulticastRoute::ssdp(),
                                         int port = 1400);

// A group's coordinator at port 1400, with the group volume.
class SonosSpeaker final : public CastSpeaker {
public:
    explicit SonosSpeaker(SonosGroup group);
    ~SonosSpeaker() override;

    // The groups as the player at `host` reports them, of kind speaker. `port` is 1400 but for
    // tests.
    static QCoro::Task<QList<SonosGroup>> groupsAt(QString host, int port = 1400);
    // The groups with their kinds settled from their coordinators' model names, all at once.
    static QCoro::Task<QList<SonosGroup>> withKinds(QList<SonosGroup> groups, int port = 1400);
    static constexpr qint64 modelStageMs = 2000;

    QString name() const override { return group_.name(); }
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

    // For tests: the port every action goes to.
    void usePort(int port);

private:
    QNetworkAccessManager& client();
    QUrl at(const QString& path) const;

    SonosGroup group_;
    int port_ = 1400;
    AvTransport transport_;
    std::unique_ptr<QNetworkAccessManager> client_;
};

} // namespace ks
