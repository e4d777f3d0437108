/*
 * Finds Sonos groups on the local network and drives one group through its coordinator. findSonos
 * gathers the hosts that answer an SSDP search, asks the first of them for the full group list
 * with SonosSpeaker::groupsAt, and keeps the groups whose coordinator answered too. An opened
 * SonosSpeaker sends playback commands through transport_, and volume and release calls directly
 * with upnpCall. All of them take the network client from client(), which throws once the speaker
 * is closed.
 */
#include "ks_core/cast/sonos_group.h"

#include "ks_core/base/clock_wait.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/cast/cast_http.h"
#include "ks_core/models/json_fields.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace ks {

using namespace jsonfields;

namespace {

const QString avTransportPath = QStringLiteral("/MediaRenderer/AVTransport/Control");
const QString avTransportType = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
const QString groupVolumePath = QStringLiteral("/MediaRenderer/GroupRenderingControl/Control");
const QString groupVolumeType = QStringLiteral("urn:schemas-upnp-org:service:GroupRenderingControl:1");

QUrl sonosUrl(const QString& host, int port, const QString& path) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(path);
    return url;
}

// Values are unescaped only after the match, so a quote that arrives escaped does not end its
// value early. When a name occurs twice, the last value stays.
QHash<QString, QString> attributesOf(const QString& text) {
    static const QRegularExpression attribute(QStringLiteral("([\\w:]+)=\"([^\"]*)\""));
    QHash<QString, QString> attributes;
    for (const QRegularExpressionMatch& match : attribute.globalMatch(text))
        attributes.insert(match.captured(1), upnpUnescape(match.captured(2)));
    return attributes;
}

// The kind is an extra: a failed or late description leaves the group with the kind it already had
// and does not fail the search. The client is held by reference across the wait, so it must
// outlive the task.
QCoro::Task<SonosGroup> withKind(QNetworkAccessManager& client, SonosGroup group, int port) {
    try {
        const QString text = co_await fetchText(client, sonosUrl(group.host(), port,
                                                                 QStringLiteral("/xml/device_description.xml")),
                                                SonosSpeaker::modelStageMs);
        static const QRegularExpression modelName(QStringLiteral("<modelName>([^<]*)</modelName>"));
        const QRegularExpressionMatch model = modelName.match(text);
        if (model.hasMatch()) co_return group.withKind(speakerKindOf(upnpUnescape(model.captured(1))));
    } catch (const std::exception&) {
    }
    co_return group;
}

void sortByName(QList<SonosGroup>& groups) {
    std::stable_sort(groups.begin(), groups.end(), [](const SonosGroup& a, const SonosGroup& b) {
        return a.name().toLower() < b.name().toLower();
    });
}

} // namespace

CastAbility SonosGroup::ability() const {
    return CastAbility{QStringLiteral("audio/flac"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/wav"), 48000,
                       24};
}

std::unique_ptr<CastSpeaker> SonosGroup::open() const { return std::make_unique<SonosSpeaker>(*this); }

nlohmann::ordered_json SonosGroup::toJson() const {
    nlohmann::ordered_json json;
    json["type"] = "sonos";
    json["id"] = utf8(id_);
    json["name"] = utf8(name_);
    json["host"] = utf8(host_);
    json["rooms"] = textArray(rooms_);
    json["kind"] = utf8(toString(kind_));
    return json;
}

SonosGroup SonosGroup::fromJson(const nlohmann::json& json) {
    constexpr const char* record = "SonosGroup";
    requireObject(json, record);
    const QString kindName = requiredText(json, "kind", record);
    const std::optional<SpeakerKind> kind = speakerKindFromString(kindName);
    // An unknown kind name fails the whole record; no default kind is put in its place.
    if (!kind) failKey(record, "kind", "a speaker kind");
    if (!find(json, "rooms")) failMissing(record, "rooms");
    return SonosGroup(requiredText(json, "id", record), requiredText(json, "name", record),
                      requiredText(json, "host", record), textList(json, "rooms", record), *kind);
}

// Expects text whose tags are already unescaped, as groupsAt passes it. Text without a group gives
// an empty list.
QList<SonosGroup> sonosGroupsFrom(const QString& text) {
    // The word boundary keeps ZoneGroups and ZoneGroupMember from being taken for a group. The
    // lazy body stops at the first closing tag, so neighbouring groups do not merge, and it may
    // span lines.
    static const QRegularExpression groupTag(QStringLiteral("<ZoneGroup\\b([^>]*)>(.*?)</ZoneGroup>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression memberTag(QStringLiteral("<ZoneGroupMember\\b([^>]*?)/?>"));
    QList<SonosGroup> groups;
    for (const QRegularExpressionMatch& group : groupTag.globalMatch(text)) {
        const QHash<QString, QString> groupAttributes = attributesOf(group.captured(1));
        const auto coordinator = groupAttributes.find(QStringLiteral("Coordinator"));
        if (coordinator == groupAttributes.end()) continue;
        QString name;
        QString host;
        QStringList rooms;
        for (const QRegularExpressionMatch& member : memberTag.globalMatch(group.captured(2))) {
            const QHash<QString, QString> attributes = attributesOf(member.captured(1));
            const auto zoneName = attributes.find(QStringLiteral("ZoneName"));
            if (zoneName == attributes.end()) continue;
            // Runs before the Invisible test, so a hidden coordinator still supplies the group's
            // name and address.
            if (attributes.value(QStringLiteral("UUID")) == *coordinator) {
                name = *zoneName;
                const QUrl location(attributes.value(QStringLiteral("Location")), QUrl::StrictMode);
                host = location.isValid() ? location.host() : QString();
            }
            if (attributes.value(QStringLiteral("Invisible")) == QLatin1String("1")) continue;
            // Players that share a room name, such as a stereo pair, count as one room.
            if (!rooms.contains(*zoneName)) rooms.append(*zoneName);
        }
        // Without the coordinator among the members, or without a host in its location, there is
        // nothing to send commands to.
        if (name.isEmpty() || host.isEmpty()) continue;
        // Moves the coordinator's room to the front, and adds it if it was hidden. Rooms Bath,
        // Hall and Kitchen with Kitchen coordinating become Kitchen, Bath, Hall, shown as "Kitchen
        // + 2".
        rooms.removeAll(name);
        rooms.prepend(name);
        const QString shown = rooms.size() > 1 ? QStringLiteral("%1 + %2").arg(name).arg(rooms.size() - 1) : name;
        groups.append(SonosGroup(*coordinator, shown, host, rooms));
    }
    sortByName(groups);
    return groups;
}

// Matches whole words in the lower-cased model, soundbars first: "Sonos Beam" is a soundbar,
// "Sonos Port" an amp, and "Sonos One" falls through to speaker. Word boundaries keep "portable"
// from counting as "port".
SpeakerKind speakerKindOf(const QString& model) {
    static const QRegularExpression soundbar(QStringLiteral("\\b(arc|beam|ray|playbar|playbase)\\b"));
    static const QRegularExpression amp(QStringLiteral("\\b(amp|port|connect|zp\\d+)\\b"));
    const QString text = model.toLower();
    if (soundbar.match(text).hasMatch()) return SpeakerKind::soundbar;
    if (amp.match(text).hasMatch()) return SpeakerKind::amp;
    return SpeakerKind::speaker;
}

namespace {

// One search: the players that answered it, and the groups that the first of them reported.
struct SonosFinding {
    // Hosts in the order they answered, each once; the first is the one asked for the groups.
    QStringList answered;
    // Unset until the first player has reported. An empty list is a finished report with no
    // groups.
    std::optional<QList<SonosGroup>> groups;
    std::exception_ptr failure;
    std::shared_ptr<OneShot> enough = std::make_shared<OneShot>(); // ends the search
    // Kept apart from enough, because the groups can be in while some coordinators have yet to
    // answer.
    std::shared_ptr<OneShot> read = std::make_shared<OneShot>();   // the groups came, or failed

    bool answeredFrom(const QString& host) const {
        return std::any_of(answered.cbegin(), answered.cend(), [&host](const QString& one) { return sameHost(one, host); });
    }
    // Ends the search once nothing it could still find would change the result.
    void settle() {
        // Only the first player is asked, so further answers cannot mend its failure.
        if (failure) enough->signal();
        if (!groups) return;
        // With coordinators A and B and only A heard, the search goes on until B answers or the
        // time runs out. An empty group list counts as all answered and ends it at once.
        const bool allAnswered = std::all_of(groups->cbegin(), groups->cend(),
                                             [this](const SonosGroup& group) { return answeredFrom(group.host()); });
        if (allAnswered) enough->signal();
    }
};

// Started without being awaited, so a failure is stored for findSonos to rethrow. The shared
// finding and the copied host keep the data alive even if findSonos has already given up.
QCoro::Task<void> readGroups(std::shared_ptr<SonosFinding> finding, QString host, int port) {
    try {
        finding->groups = co_await SonosSpeaker::groupsAt(host, port);
    } catch (...) {
        finding->failure = std::current_exception();
    }
    finding->read->signal();
    finding->settle();
}

} // namespace

// Returns an empty list when no player answers, but throws when one answered and its groups could
// not be read.
QCoro::Task<QList<SonosGroup>> findSonos(qint64 waitMs, MulticastRoute route, int port) {
    auto finding = std::make_shared<SonosFinding>();
    SsdpAnswer onAnswer = [finding, port](const QString& sender, const QString&) {
        // A player may answer more than once; repeats are dropped so that the size test below
        // starts one read only.
        if (finding->answeredFrom(sender)) return;
        finding->answered.append(sender);
        // The task is not awaited here: it runs on beside the search and reports through finding.
        if (finding->answered.size() == 1) readGroups(finding, sender, port);
        finding->settle();
    };
    co_await ssdpSearch(QStringLiteral("urn:schemas-upnp-org:device:ZonePlayer:1"), onAnswer, waitMs, finding->enough,
                        route);
    if (finding->answered.isEmpty()) co_return QList<SonosGroup>{};
    // The answer of the first player has its own time limit.
    if (!finding->read->signalled()) co_await OneShot::wait(finding->read, Clock::system(), upnpCallLimitMs + 1'000);
    // Reached with three outcomes: a stored failure is passed on as it was, missing groups mean
    // the wait ran out, and otherwise the groups are ready.
    if (finding->failure) std::rethrow_exception(finding->failure);
    if (!finding->groups) throw Error(QStringLiteral("The Sonos player at %1 did not tell its groups in time.").arg(finding->answered.first()));
    QList<SonosGroup> trusted;
    for (const SonosGroup& group : *finding->groups) {
        // The coordinator addresses come from one player's report. Asking for an answer from the
        // coordinator itself keeps later requests away from hosts this search did not hear: if A
        // reports groups at A and B and B stayed silent, only A's group is returned.
        if (finding->answeredFrom(group.host())) {
            trusted.append(group);
        } else {
            debugLog(QStringLiteral("cast: the Sonos group %1 is left out: its coordinator did not answer the search.")
                         .arg(group.name()));
        }
    }
    co_return co_await SonosSpeaker::withKinds(std::move(trusted), port);
}

// transport_ is built through at(), which reads group_ and port_, so both must be declared before
// it in the class.
SonosSpeaker::SonosSpeaker(SonosGroup group)
    : group_(std::move(group)),
      transport_(at(avTransportPath), avTransportType, QStringLiteral("*")),
      client_(newSpeakerClient()) {}

SonosSpeaker::~SonosSpeaker() { closeSpeakerClient(client_); }

// transport_ keeps the address it was built with, so it has to be rebuilt for a new port. The
// volume and release calls ask at() each time and follow port_ by themselves.
void SonosSpeaker::usePort(int port) {
    port_ = port;
    transport_ = AvTransport(at(avTransportPath), avTransportType, QStringLiteral("*"));
}

QUrl SonosSpeaker::at(const QString& path) const { return sonosUrl(group_.host(), port_, path); }

// A null client_ is the closed state. Commands get the client here and nowhere else, so after
// closing they fail with a clear error and no null pointer is followed.
QNetworkAccessManager& SonosSpeaker::client() {
    if (!client_) throw Error(QStringLiteral("The speaker %1 was closed.").arg(name()));
    return *client_;
}

// Uses a client of its own, since no speaker exists yet during a search, and closes it on success
// and on failure alike.
QCoro::Task<QList<SonosGroup>> SonosSpeaker::groupsAt(QString host, int port) {
    std::unique_ptr<QNetworkAccessManager> client = newSpeakerClient();
    try {
        const UpnpArguments none;
        const QHash<QString, QString> answer =
            co_await upnpCall(*client, sonosUrl(host, port, QStringLiteral("/ZoneGroupTopology/Control")),
                              QStringLiteral("urn:schemas-upnp-org:service:ZoneGroupTopology:1"),
                              QStringLiteral("GetZoneGroupState"), none);
        // The answer carries an XML document as escaped text, which must be unescaped before its
        // tags can be matched. A missing value reads as empty text and gives no groups.
        const QList<SonosGroup> groups = sonosGroupsFrom(upnpUnescape(answer.value(QStringLiteral("ZoneGroupState"))));
        closeSpeakerClient(client);
        co_return groups;
    } catch (...) {
        closeSpeakerClient(client);
        throw;
    }
}

QCoro::Task<QList<SonosGroup>> SonosSpeaker::withKinds(QList<SonosGroup> groups, int port) {
    std::unique_ptr<QNetworkAccessManager> client = newSpeakerClient();
    std::vector<QCoro::Task<SonosGroup>> kinds;
    // Calling withKind starts its request at once, so all groups are asked side by side and the
    // slowest one sets the total time.
    for (const SonosGroup& group : groups) kinds.push_back(withKind(*client, group, port));
    QList<SonosGroup> settled;
    // Awaiting in the order of the calls keeps the groups sorted as they came. The client is
    // closed only after the last task, because each task still refers to it.
    for (QCoro::Task<SonosGroup>& each : kinds) settled.append(co_await std::move(each));
    closeSpeakerClient(client);
    co_return settled;
}

// client() is evaluated inside the coroutine, so the error of a closed speaker reaches the caller
// when the task is awaited. The playback commands below work the same way.
QCoro::Task<CastReading> SonosSpeaker::read() { co_return co_await transport_.read(client()); }
QCoro::Task<void> SonosSpeaker::setTrack(CastLoad load) { co_await transport_.setTrack(client(), std::move(load)); }
QCoro::Task<void> SonosSpeaker::setNext(std::optional<CastLoad> load) {
    co_await transport_.setNext(client(), std::move(load));
}
QCoro::Task<void> SonosSpeaker::play() { co_await transport_.play(client()); }
QCoro::Task<void> SonosSpeaker::pause() { co_await transport_.pause(client()); }
QCoro::Task<void> SonosSpeaker::stop() { co_await transport_.stop(client()); }
QCoro::Task<void> SonosSpeaker::seek(Duration position) { co_await transport_.seek(client(), position); }

QCoro::Task<int> SonosSpeaker::volume() {
    const UpnpArguments arguments{{QStringLiteral("InstanceID"), QStringLiteral("0")}};
    const QHash<QString, QString> answer = co_await upnpCall(client(), at(groupVolumePath), groupVolumeType,
                                                             QStringLiteral("GetGroupVolume"), arguments);
    bool ok = false;
    const int level = answer.value(QStringLiteral("CurrentVolume")).trimmed().toInt(&ok);
    // A missing or unreadable level reads as 0: " 35 " gives 35, while an empty text gives 0. A
    // failed call still throws.
    co_return ok ? level : 0;
}

QCoro::Task<void> SonosSpeaker::setVolume(int level) {
    const UpnpArguments snapshot{{QStringLiteral("InstanceID"), QStringLiteral("0")}};
    // The snapshot records how loud the rooms are relative to each other, and SetGroupVolume
    // scales from it. Without a fresh one, the group would be scaled from an older balance.
    co_await upnpCall(client(), at(groupVolumePath), groupVolumeType, QStringLiteral("SnapshotGroupVolume"), snapshot);
    // The level is clamped to 0 to 100: 130 is sent as 100 and -5 as 0.
    const UpnpArguments arguments{{QStringLiteral("InstanceID"), QStringLiteral("0")},
                                  {QStringLiteral("DesiredVolume"), QString::number(std::clamp(level, 0, 100))}};
    co_await upnpCall(client(), at(groupVolumePath), groupVolumeType, QStringLiteral("SetGroupVolume"), arguments);
}

// Points the coordinator back at its own queue, so it no longer holds the address of a cast track.
// The queue address needs the coordinator's id, which is what sonosGroupsFrom stores as the
// group's id. No play command is sent.
QCoro::Task<void> SonosSpeaker::release() {
    const UpnpArguments arguments{{QStringLiteral("InstanceID"), QStringLiteral("0")},
                                  {QStringLiteral("CurrentURI"), QStringLiteral("x-rincon-queue:%1#0").arg(group_.id())},
                                  {QStringLiteral("CurrentURIMetaData"), QString()}};
    co_await upnpCall(client(), at(avTransportPath), avTransportType, QStringLiteral("SetAVTransportURI"), arguments);
}

void SonosSpeaker::close() { closeSpeakerClient(client_); }

} // namespace ks
