/*
 * Finds media renderers on the local network, works out what they can play and drives them over
 * SOAP. A search collects description addresses, and each description is parsed into control URLs,
 * then asked for its format list; what passes becomes an UpnpTarget, which can be stored as JSON
 * and read back without another search. Opening a target copies it into an UpnpSpeaker, which owns
 * one network client for its lifetime. Transport actions go through transport_, while volume is
 * sent straight to RenderingControl. After close() the speaker is finished, and a new one has to
 * be opened.
 */
#include "ks_core/cast/upnp_renderer.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/cast/cast_http.h"
#include "ks_core/models/json_fields.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>

namespace ks {

using namespace jsonfields;

namespace {

// Address and full type of one service. The two travel together because upnpCall takes both for an
// action.
struct ServiceControl {
    QUrl control;
    QString type;
};

// Whether `url` is an HTTP address on the host that served the description at `location`; any port.
bool onHostOf(const QUrl& url, const QUrl& location) {
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return !url.host().isEmpty() && sameHost(url.host(), location.host());
}

// Returns the first service of the wanted name that has both a type and a control address.
// Incomplete blocks are passed over, so a later complete one can still match.
std::optional<ServiceControl> serviceNamed(const QString& text, const QUrl& location, const QString& name) {
    // The lazy match ends at the nearest closing tag, so two services don't merge into one block.
    // The dot has to match newlines because a block usually spans several lines.
    static const QRegularExpression block(QStringLiteral("<service>(.*?)</service>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression typeTag(QStringLiteral("<serviceType>([^<]*)</serviceType>"));
    static const QRegularExpression controlTag(QStringLiteral("<controlURL>([^<]*)</controlURL>"));
    // The version is left open but the name is closed by a colon: ":service:AVTransport:" is found
    // in "urn:schemas-upnp-org:service:AVTransport:2" as well as in version 1.
    const QString wanted = QStringLiteral(":service:") + name + QLatin1Char(':');
    for (const QRegularExpressionMatch& service : block.globalMatch(text)) {
        const QString body = service.captured(1);
        const QString type = typeTag.match(body).captured(1).trimmed();
        const QString control = controlTag.match(body).captured(1).trimmed();
        if (type.isEmpty() || control.isEmpty()) continue;
        if (!type.contains(wanted)) continue;
        const QUrl resolved = location.resolved(QUrl(upnpUnescape(control)));
        // A device could otherwise have this program post to any host, the loopback included.
        if (!onHostOf(resolved, location))
            throw Error(QStringLiteral("The renderer described at %1 gives its %2 control address on another host "
                                       "(%3), so it is not used.")
                            .arg(location.host(), name,
                                 resolved.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                                          QUrl::RemoveFragment)));
        return ServiceControl{resolved, type};
    }
    return std::nullopt;
}

// Takes the first such element anywhere in the text, so a device listed earlier wins over those
// nested after it. A missing element gives an empty string, not an error.
QString fieldOf(const QString& text, const char* name) {
    const QRegularExpression element(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(name)));
    return upnpUnescape(element.match(text).captured(1).trimmed());
}

// An explicit port wins; otherwise https gives 443 and anything else 80, so callers don't see Qt's
// -1 for "no port".
int portOf(const QUrl& url) {
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// Absence stays nullopt instead of becoming an empty QUrl, because the speaker takes a present URL
// to mean that the service exists.
std::optional<QUrl> optionalUrl(const nlohmann::json& json, const char* key) {
    const std::optional<QString> text = optionalText(json, key, "UpnpTarget");
    if (!text) return std::nullopt;
    return QUrl(*text);
}

nlohmann::ordered_json urlOrNull(const std::optional<QUrl>& url) {
    if (!url) return nullptr;
    return url->toString().toStdString();
}

// Turns one description address into a target, or nullopt if the device is unsuitable or fails.
// Standard exceptions end here, so one bad device cannot spoil the whole search. The client is
// held by reference and must outlive the task; the location is taken by value, as the coroutine
// outlasts the caller's expression.
QCoro::Task<std::optional<UpnpTarget>> described(QNetworkAccessManager& client, QUrl location) {
    try {
        const QString text = co_await fetchText(client, location, upnpDescriptionStageMs);
        std::optional<UpnpDescription> description;
        try {
            description = UpnpDescription::parse(text, location);
        } catch (const Error& refused) {
            // A description that parse refuses is logged with its reason, unlike the network
            // failures caught below, which pass silently.
            debugLog(refused.message());
            co_return std::nullopt;
        }
        if (!description) co_return std::nullopt;
        if (description->maker.toLower().contains(QLatin1String("sonos"))) co_return std::nullopt;
        // Without a ConnectionManager there is no sink list to ask for, so the playable formats
        // would be unknown.
        if (!description->connections) co_return std::nullopt;
        const UpnpArguments none;
        const QHash<QString, QString> info = co_await upnpCall(client, *description->connections,
                                                               description->connectionsType,
                                                               QStringLiteral("GetProtocolInfo"), none);
        const SpeakerKind kind = upnpKindOf(description->maker, description->model, description->name);
        // The sink list is not searched for a sample rate, so the limit follows from the kind:
        // 192000 for a receiver, 48000 for the rest.
        const CastAbility ability =
            upnpAbilityFrom(info.value(QStringLiteral("Sink")), kind == SpeakerKind::receiver ? 192000 : 48000);
        if (!ability.flac && !ability.mp3 && !ability.wav) co_return std::nullopt;
        co_return UpnpTarget(std::move(*description), location, ability);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace

// Only AVTransport is required; the other two may be missing, and their fields then stay empty. A
// control address on a foreign host throws for any of the three, so it rejects the whole device
// and not just that service.
std::optional<UpnpDescription> UpnpDescription::parse(const QString& text, const QUrl& location) {
    const std::optional<ServiceControl> transport = serviceNamed(text, location, QStringLiteral("AVTransport"));
    if (!transport) return std::nullopt;
    const std::optional<ServiceControl> rendering = serviceNamed(text, location, QStringLiteral("RenderingControl"));
    const std::optional<ServiceControl> connections =
        serviceNamed(text, location, QStringLiteral("ConnectionManager"));
    UpnpDescription description;
    description.id = fieldOf(text, "UDN");
    description.name = fieldOf(text, "friendlyName");
    description.maker = fieldOf(text, "manufacturer");
    description.model = fieldOf(text, "modelName");
    description.transport = transport->control;
    description.transportType = transport->type;
    if (rendering) {
        description.rendering = rendering->control;
        description.renderingType = rendering->type;
    }
    if (connections) {
        description.connections = connections->control;
        description.connectionsType = connections->type;
    }
    return description;
}

// Each sink entry has colon-separated fields with the MIME type third: "http-get:*:audio/flac:*"
// yields "audio/flac". Entries with fewer than three fields are skipped, so an empty sink gives an
// ability without formats.
CastAbility upnpAbilityFrom(const QString& sink, int maxRate) {
    QStringList taken;
    for (const QString& entry : sink.split(QLatin1Char(','))) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() < 3) continue;
        taken.append(parts[2].trimmed().toLower());
    }
    // Candidates are tried in the order given here, not the device's. The result is the spelling
    // the device listed, in lower case: a sink with only "audio/x-flac" gives "audio/x-flac". The
    // comparison is exact, so a type with parameters appended does not match.
    auto firstOf = [&taken](std::initializer_list<const char*> types) -> std::optional<QString> {
        for (const char* type : types)
            if (taken.contains(QLatin1String(type))) return QString::fromLatin1(type);
        return std::nullopt;
    };
    CastAbility ability;
    ability.flac = firstOf({"audio/flac", "audio/x-flac"});
    ability.mp3 = firstOf({"audio/mpeg", "audio/mp3"});
    ability.wav = firstOf({"audio/wav", "audio/x-wav", "audio/wave"});
    ability.maxRate = maxRate;
    ability.maxBits = 24;
    return ability;
}

// The text is lower-cased because the patterns are lower case and case-sensitive. Word boundaries
// matter: "avr-100" counts as a receiver, "avr100" does not. TV words are tested first, so a maker
// that is also in the receiver list still gives tv when the model or name says so.
SpeakerKind upnpKindOf(const QString& maker, const QString& model, const QString& name) {
    static const QRegularExpression tv(QStringLiteral("\\b(tv|television|bravia|webos|tizen|viera)\\b"));
    static const QRegularExpression receiver(
        QStringLiteral("\\b(anthem|denon|marantz|onkyo|pioneer|yamaha|receiver|avr|mrx)\\b"));
    const QString text = QStringList{maker, model, name}.join(QLatin1Char(' ')).toLower();
    if (tv.match(text).hasMatch()) return SpeakerKind::tv;
    if (receiver.match(text).hasMatch()) return SpeakerKind::receiver;
    return SpeakerKind::speaker;
}

// This is the port of the AVTransport control URL, which may differ from that of the description.
int UpnpTarget::port() const { return portOf(description_.transport); }

// Derived on each call and not stored in the JSON, so a change to the patterns also reaches
// targets saved earlier.
SpeakerKind UpnpTarget::kind() const {
    return upnpKindOf(description_.maker, description_.model, description_.name);
}

std::unique_ptr<CastSpeaker> UpnpTarget::open() const { return std::make_unique<UpnpSpeaker>(*this); }

// Writes the whole parsed description, control URLs included, so a restored target can be opened
// without fetching it again. A missing optional service is written as null.
nlohmann::ordered_json UpnpTarget::toJson() const {
    nlohmann::ordered_json json;
    json["type"] = "upnp";
    json["location"] = utf8(location_.toString());
    json["ability"] = ability_.toJson();
    json["id"] = utf8(description_.id);
    json["name"] = utf8(description_.name);
    json["maker"] = utf8(description_.maker);
    json["model"] = utf8(description_.model);
    json["transport"] = utf8(description_.transport.toString());
    json["transportType"] = utf8(description_.transportType);
    json["rendering"] = urlOrNull(description_.rendering);
    json["renderingType"] = utf8(description_.renderingType);
    json["connections"] = urlOrNull(description_.connections);
    json["connectionsType"] = utf8(description_.connectionsType);
    return json;
}

UpnpTarget UpnpTarget::fromJson(const nlohmann::json& json) {
    constexpr const char* record = "UpnpTarget";
    requireObject(json, record);
    const nlohmann::json* ability = find(json, "ability");
    // The dereference at the end relies on failMissing not returning.
    if (!ability) failMissing(record, "ability");
    UpnpDescription description;
    description.id = requiredText(json, "id", record);
    description.name = requiredText(json, "name", record);
    description.maker = requiredText(json, "maker", record);
    description.model = requiredText(json, "model", record);
    description.transport = QUrl(requiredText(json, "transport", record));
    description.transportType = requiredText(json, "transportType", record);
    description.rendering = optionalUrl(json, "rendering");
    // Required even when the rendering URL is null, since toJson writes both optional services'
    // type keys in every record.
    description.renderingType = requiredText(json, "renderingType", record);
    description.connections = optionalUrl(json, "connections");
    description.connectionsType = requiredText(json, "connectionsType", record);
    return UpnpTarget(std::move(description), QUrl(requiredText(json, "location", record)),
                      CastAbility::fromJson(*ability));
}

QCoro::Task<QList<UpnpTarget>> findUpnp(qint64 waitMs, MulticastRoute route) {
    // Header names vary in case, and the multiline option lets ^ match at the start of each header
    // line. \S+ stops before the line's carriage return.
    static const QRegularExpression locationLine(QStringLiteral("^location:\\s*(\\S+)"),
                                                 QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::MultilineOption);
    QList<QUrl> locations;
    SsdpAnswer onAnswer = [&locations](const QString& sender, const QString& datagram) {
        const QRegularExpressionMatch found = locationLine.match(datagram);
        if (!found.hasMatch()) return;
        const QUrl location(found.captured(1));
        // A LOCATION may name any address; only the host that answered is asked for its description.
        if (QHostAddress(location.host()) != QHostAddress(sender)) return;
        // A device may answer a search more than once; its description is fetched once per
        // address.
        if (!locations.contains(location)) locations.append(location);
    };
    co_await ssdpSearch(QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1"), onAnswer, waitMs, nullptr,
                        route);
    std::unique_ptr<QNetworkAccessManager> client = newSpeakerClient();
    std::vector<QCoro::Task<std::optional<UpnpTarget>>> descriptions;
    // QCoro tasks start running when called, so the descriptions are fetched side by side and a
    // slow device does not hold up the next request.
    for (const QUrl& location : locations) descriptions.push_back(described(*client, location));
    QList<UpnpTarget> found;
    // Every task is awaited before the client is closed, because each one still uses it by
    // reference.
    for (QCoro::Task<std::optional<UpnpTarget>>& each : descriptions) {
        std::optional<UpnpTarget> target = co_await std::move(each);
        if (target) found.append(std::move(*target));
    }
    closeSpeakerClient(client);
    // Stable, so renderers with equal lower-cased names keep the order in which their addresses
    // were first heard.
    std::stable_sort(found.begin(), found.end(), [](const UpnpTarget& a, const UpnpTarget& b) {
        return a.name().toLower() < b.name().toLower();
    });
    co_return found;
}

// target_ is declared first and so is initialised first; transport_ must read from it, since the
// parameter has been moved from by then.
UpnpSpeaker::UpnpSpeaker(UpnpTarget target)
    : target_(std::move(target)),
      transport_(target_.description().transport, target_.description().transportType, upnpDlnaProtocol),
      client_(newSpeakerClient()) {}

// Both this and close() pass the same member to closeSpeakerClient, so that helper has to accept a
// client it has already closed.
UpnpSpeaker::~UpnpSpeaker() { closeSpeakerClient(client_); }

// Every action gets its client here. Since the callers are coroutines, the error for a closed
// speaker surfaces when their task is awaited.
QNetworkAccessManager& UpnpSpeaker::client() {
    if (!client_) throw Error(QStringLiteral("The speaker %1 was closed.").arg(name()));
    return *client_;
}

QCoro::Task<CastReading> UpnpSpeaker::read() { co_return co_await transport_.read(client()); }
QCoro::Task<void> UpnpSpeaker::setTrack(CastLoad load) { co_await transport_.setTrack(client(), std::move(load)); }
QCoro::Task<void> UpnpSpeaker::setNext(std::optional<CastLoad> load) {
    co_await transport_.setNext(client(), std::move(load));
}
QCoro::Task<void> UpnpSpeaker::play() { co_await transport_.play(client()); }
QCoro::Task<void> UpnpSpeaker::pause() { co_await transport_.pause(client()); }
QCoro::Task<void> UpnpSpeaker::stop() { co_await transport_.stop(client()); }
QCoro::Task<void> UpnpSpeaker::seek(Duration position) { co_await transport_.seek(client(), position); }

// Gives 0 when the renderer has no RenderingControl or its answer holds no whole number, so 0 does
// not prove that the device is muted. A failed call is not caught here and reaches the awaiter.
QCoro::Task<int> UpnpSpeaker::volume() {
    const UpnpDescription& description = target_.description();
    if (!description.rendering) co_return 0;
    const UpnpArguments arguments{{QStringLiteral("InstanceID"), QStringLiteral("0")},
                                  {QStringLiteral("Channel"), QStringLiteral("Master")}};
    const QHash<QString, QString> answer = co_await upnpCall(client(), *description.rendering,
                                                             description.renderingType, QStringLiteral("GetVolume"),
                                                             arguments);
    bool ok = false;
    const int level = answer.value(QStringLiteral("CurrentVolume")).trimmed().toInt(&ok);
    co_return ok ? level : 0;
}

// Does nothing, without an error, when there is no RenderingControl. Levels are limited to 0 to
// 100 before sending: 130 goes out as "100" and -5 as "0".
QCoro::Task<void> UpnpSpeaker::setVolume(int level) {
    const UpnpDescription& description = target_.description();
    if (!description.rendering) co_return;
    const UpnpArguments arguments{{QStringLiteral("InstanceID"), QStringLiteral("0")},
                                  {QStringLiteral("Channel"), QStringLiteral("Master")},
                                  {QStringLiteral("DesiredVolume"), QString::number(std::clamp(level, 0, 100))}};
    co_await upnpCall(client(), *description.rendering, description.renderingType, QStringLiteral("SetVolume"),
                      arguments);
}

// Sends nothing to the renderer; playback is ended by stop() and the client by close().
QCoro::Task<void> UpnpSpeaker::release() { co_return; }

void UpnpSpeaker::close() { closeSpeakerClient(client_); }

} // namespace ks
