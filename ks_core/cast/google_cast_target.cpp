/*
 * Finds Google Cast devices with an mDNS question and turns each answer into a target that can be
 * saved, restored or opened as a speaker. findGoogleCast sends the packet of googleCastQuery from
 * each socket, and googleCastFrom decodes the datagrams that come back, walking their records with
 * dnsName. Reads go through bounds-checked helpers that throw MalformedPacket; googleCastFrom
 * turns that into an empty result, so one bad packet is skipped and the search goes on. Direct
 * callers of dnsName and dnsLabels get the exception itself.
 */
#include "ks_core/cast/google_cast_target.h"

#include "ks_core/base/error.h"
#include "ks_core/cast/google_cast_speaker.h"
#include "ks_core/cast/upnp_renderer.h"
#include "ks_core/models/json_fields.h"

#include <QHash>
#include <QNetworkDatagram>

#include <algorithm>
#include <cstring>

namespace ks {

using namespace jsonfields;

namespace {

class MalformedPacket : public Error {
public:
    MalformedPacket() : Error(QStringLiteral("The answer packet is malformed.")) {}
};

// The cast to unsigned char matters where char is signed: 0xC0 would otherwise read as -64 and
// dnsLabels would not see it as a pointer.
int byteAt(const QByteArray& packet, int offset) {
    if (offset < 0 || offset >= packet.size()) throw MalformedPacket();
    return static_cast<unsigned char>(packet[offset]);
}

// Reads network byte order, high byte first: 0x1F 0x49 gives 31 * 256 + 73 = 8009.
int u16At(const QByteArray& packet, int offset) { return byteAt(packet, offset) << 8 | byteAt(packet, offset + 1); }

} // namespace

std::pair<QString, int> dnsName(const QByteArray& packet, int offset) {
    auto [labels, end] = dnsLabels(packet, offset);
    return {labels.join(QLatin1Char('.')), end};
}

std::pair<QStringList, int> dnsLabels(const QByteArray& packet, int offset) {
    QStringList labels;
    int position = offset;
    // Stays -1 until the first pointer or the final zero byte, and is then fixed. The record goes
    // on after the first pointer, not where the jump leads: C0 0C at offset 40 makes end 42 while
    // reading moves to 12.
    int end = -1;
    int pointers = 0;
    int length = 1; // the final zero byte
    while (true) {
        const int lead = byteAt(packet, position);
        if (lead == 0) {
            if (end < 0) end = position + 1;
            break;
        }
        if (lead >= 192) {
            // Pointers add nothing to the length, so only this count ends a loop of pointers that
            // lead to each other.
            if (++pointers > dnsNameMaxPointers) throw MalformedPacket();
            const int target = (lead & 0x3F) << 8 | byteAt(packet, position + 1);
            if (end < 0) end = position + 2;
            position = target;
            continue;
        }
        length += lead + 1;
        // The length adds up across jumps: labels of 11, 4 and 5 bytes give 1 + 12 + 5 + 6 = 24.
        // The packet end is tested here because mid() would quietly return a shorter label.
        if (length > 255 || position + 1 + lead > packet.size()) throw MalformedPacket();
        labels.append(QString::fromUtf8(packet.mid(position + 1, lead)));
        position += 1 + lead;
    }
    return {labels, end};
}

QByteArray googleCastQuery() {
    QByteArray packet(12, '\0');
    packet[5] = 1; // one question
    for (const char* label : {"_googlecast", "_tcp", "local"}) {
        packet.append(static_cast<char>(std::strlen(label)));
        packet.append(label);
    }
    packet.append('\0');
    // The explicit size is needed because the data starts with a zero byte; read as a C string it
    // would append nothing. The total is 12 + 12 + 5 + 6 + 1 + 4 = 40 bytes.
    packet.append("\x00\x0c\x00\x01", 4); // PTR, IN
    return packet;
}

// The port comes from the last SRV record and the keys from all TXT records together, where a
// later value replaces an earlier one under the same key.
std::optional<GoogleCastTarget> googleCastFrom(const QByteArray& packet, const QString& address) {
    try {
        const int questions = u16At(packet, 4);
        // Answer, authority and additional records share one layout, so they are walked as one
        // run; the SRV and TXT records may sit in any of the three.
        const int records = u16At(packet, 6) + u16At(packet, 8) + u16At(packet, 10);
        int offset = 12;
        // The 4 bytes after a question's name are its type and class.
        for (int i = 0; i < questions; ++i) offset = dnsName(packet, offset).second + 4;
        std::optional<int> port;
        QHash<QString, QString> keys;
        for (int i = 0; i < records; ++i) {
            offset = dnsName(packet, offset).second;
            const int type = u16At(packet, offset);
            // Type, class and time-to-live take 8 bytes before the length, and the data starts
            // after the length's own 2 bytes.
            const int length = u16At(packet, offset + 8);
            const int data = offset + 10;
            if (data + length > packet.size()) throw MalformedPacket();
            if (type == 33) {
                // SRV data opens with priority, weight and port, 2 bytes each, so the port lies at
                // byte 4.
                if (length < 6) throw MalformedPacket();
                port = u16At(packet, data + 4);
            } else if (type == 16) {
                int at = data;
                while (at < data + length) {
                    // Each string has its length in front: 7 and then "fn=Hall" stores "Hall"
                    // under "fn". An empty string still moves on by one byte, so the loop ends.
                    const int size = byteAt(packet, at);
                    if (at + 1 + size > data + length) throw MalformedPacket();
                    const QString text = QString::fromUtf8(packet.mid(at + 1, size));
                    const qsizetype equals = text.indexOf(QLatin1Char('='));
                    // Drops strings with no "=" or an empty key; further "=" signs stay in the
                    // value.
                    if (equals > 0) keys.insert(text.left(equals), text.mid(equals + 1));
                    at += 1 + size;
                }
            }
            offset = data + length;
        }
        if (!keys.contains(QStringLiteral("fn")) || !keys.contains(QStringLiteral("id"))) return std::nullopt;
        // Without "md" the model is empty, and without an SRV record the usual Cast port 8009 is
        // taken.
        return GoogleCastTarget(keys.value(QStringLiteral("id")), keys.value(QStringLiteral("fn")),
                                keys.value(QStringLiteral("md")), address, port.value_or(8009));
    } catch (const MalformedPacket&) {
        return std::nullopt;
    }
}

SpeakerKind GoogleCastTarget::kind() const { return upnpKindOf(QString(), model_, name_); }

CastAbility GoogleCastTarget::ability() const {
    return CastAbility{QStringLiteral("audio/flac"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/wav"),
                       kind() == SpeakerKind::receiver ? 192000 : 96000, 24};
}

std::unique_ptr<CastSpeaker> GoogleCastTarget::open() const {
    return std::make_unique<GoogleCastSpeaker>(host_, port_, name_);
}

nlohmann::ordered_json GoogleCastTarget::toJson() const {
    nlohmann::ordered_json json;
    json["type"] = "cast";
    json["id"] = utf8(id_);
    json["name"] = utf8(name_);
    json["model"] = utf8(model_);
    json["host"] = utf8(host_);
    json["port"] = port_;
    return json;
}

GoogleCastTarget GoogleCastTarget::fromJson(const nlohmann::json& json) {
    constexpr const char* record = "GoogleCastTarget";
    requireObject(json, record);
    return GoogleCastTarget(requiredText(json, "id", record), requiredText(json, "name", record),
                            requiredText(json, "model", record), requiredText(json, "host", record),
                            static_cast<int>(requiredInteger(json, "port", record)));
}

QCoro::Task<QList<GoogleCastTarget>> findGoogleCast(qint64 waitMs, MulticastRoute route) {
    const QByteArray query = googleCastQuery();
    QList<GoogleCastTarget> found; // one per id, in the order first seen
    // The handlers below write to found by reference. The sockets are declared after it and so
    // destroyed before it, which keeps a handler from reaching a dead list.
    std::vector<std::unique_ptr<QUdpSocket>> sockets = openQuerySockets(route.from, 255);
    for (const std::unique_ptr<QUdpSocket>& socket : sockets) {
        QUdpSocket* raw = socket.get();
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw, &found] {
            // Reads until nothing is pending, since one readyRead may stand for several datagrams.
            while (raw->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = raw->receiveDatagram();
                if (!datagram.isValid()) continue;
                bool ipv4 = false;
                // An IPv4 sender that is reported in IPv6-mapped form is stored in plain dotted
                // form.
                const quint32 v4 = datagram.senderAddress().toIPv4Address(&ipv4);
                const QString sender = ipv4 ? QHostAddress(v4).toString() : datagram.senderAddress().toString();
                std::optional<GoogleCastTarget> target = googleCastFrom(datagram.data(), sender);
                if (!target) continue;
                const auto same = std::find_if(found.begin(), found.end(),
                                               [&](const GoogleCastTarget& each) { return each.id() == target->id(); });
                // A later answer replaces the earlier one in place, so the newest name and port
                // win and the order is kept.
                if (same != found.end())
                    *same = std::move(*target);
                else
                    found.append(std::move(*target));
            }
        });
    }
    // Multicast datagrams can get lost, so the query goes out three times. Answers arrive while
    // the coroutine sleeps; with 2000 ms each pause is 666 ms.
    for (int round = 0; round < 3; ++round) {
        for (const std::unique_ptr<QUdpSocket>& socket : sockets) socket->writeDatagram(query, route.to, route.port);
        co_await Clock::system().sleep(waitMs / 3);
    }
    for (const std::unique_ptr<QUdpSocket>& socket : sockets) {
        socket->disconnect();
        socket->close();
    }
    std::stable_sort(found.begin(), found.end(), [](const GoogleCastTarget& a, const GoogleCastTarget& b) {
        return a.name().toLower() < b.name().toLower();
    });
    co_return found;
}

} // namespace ks
