/*
 * Checks how cast devices are found over DNS: the exact query that is sent, the reading of answer
 * packets, and the merging of answers during a search. Packet lays out bytes field by field,
 * deviceAnswer uses it to build a well-formed answer, and the malformed cases cut that answer
 * short or write bad bytes themselves. The parsing tests hand packets straight to googleCastFrom
 * or dnsName, while the search test sends them through a loopback UdpResponder. Offsets matter
 * throughout, since compression pointers count from the packet's first byte.
 */
#include "ks_core/cast/google_cast_target.h"

#include "tests/ks_core/cast/udp_responder.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

// Writes DNS answer packets by hand, so that names can be compressed (or broken) at will.
class Packet {
public:
    // The 12-byte header starts zeroed, so the id and the count at offset 8 stay 0; 0x84 marks an
    // authoritative response. Nothing compares the counts with what is appended later, so the
    // caller must add as many questions and records as it states here.
    Packet(int questions, int answers, int additional = 0) {
        bytes_ = QByteArray(12, '\0');
        bytes_[2] = char(0x84);
        put16(4, questions);
        put16(6, answers);
        put16(10, additional);
    }
    int size() const { return static_cast<int>(bytes_.size()); }
    // With a pointer, the name ends in two bytes, 0xC0 plus the offset's high bits and then its
    // low byte, and takes no closing zero: pointer 12 gives C0 0C. An empty label list with a
    // pointer is thus a complete two-byte name.
    Packet& name(std::initializer_list<const char*> labels, std::optional<int> pointer = std::nullopt) {
        for (const char* label : labels) {
            bytes_.append(static_cast<char>(std::strlen(label)));
            bytes_.append(label);
        }
        if (pointer) {
            bytes_.append(static_cast<char>(0xC0 | (*pointer >> 8)));
            bytes_.append(static_cast<char>(*pointer & 0xFF));
        } else {
            bytes_.append('\0');
        }
        return *this;
    }
    // Must follow name(), which writes the record's first field. The six raw bytes are the class
    // with its cache-flush bit and a time to live of 0x1194 = 4500 seconds; their length is
    // spelled out because the zeros among them would end a C string.
    Packet& record(int type, const QByteArray& data) {
        append16(type);
        raw(QByteArray("\x80\x01\x00\x00\x11\x94", 6));
        append16(static_cast<int>(data.size()));
        bytes_.append(data);
        return *this;
    }
    Packet& raw(const QByteArray& more) {
        bytes_.append(more);
        return *this;
    }
    QByteArray bytes() const { return bytes_; }

    static QByteArray txt(std::initializer_list<QByteArray> strings) {
        QByteArray data;
        for (const QByteArray& each : strings) {
            data.append(static_cast<char>(each.size()));
            data.append(each);
        }
        return data;
    }
    // Priority and weight are zero, then the port follows with its high byte first: 8010 becomes
    // 1F 4A. The target name is "host", unlike the sender addresses the tests pass, so a mix-up of
    // the two would show.
    static QByteArray srv(int port) {
        QByteArray data("\x00\x00\x00\x00", 4);
        data.append(static_cast<char>(port >> 8));
        data.append(static_cast<char>(port & 0xFF));
        data.append("\x04host\x00", 6);
        return data;
    }

private:
    void put16(int at, int value) {
        bytes_[at] = static_cast<char>(value >> 8);
        bytes_[at + 1] = static_cast<char>(value & 0xFF);
    }
    void append16(int value) {
        bytes_.append(static_cast<char>(value >> 8));
        bytes_.append(static_cast<char>(value & 0xFF));
    }
    QByteArray bytes_;
};

// An answer as devices send it: the question echoed, a PTR whose name points back at it, then a
// TXT and an SRV record whose names point into the PTR's data.
QByteArray deviceAnswer(std::initializer_list<QByteArray> txt, std::optional<int> srvPort) {
    Packet packet(1, srvPort ? 3 : 2);
    packet.name({"_googlecast", "_tcp", "local"}).raw(QByteArray("\x00\x0c\x00\x01", 4));
    // The 12 bytes skipped are the PTR record's fields ahead of its data: name pointer 2, type 2,
    // class 2, time to live 4, length 2. The question ends at 12 + 24 + 4 = 40, so the instance
    // name starts at 52.
    const int instance = packet.size() + 12;
    QByteArray ptr;
    ptr.append('\x0b');
    ptr.append("Kitchen-abc");
    ptr.append("\xc0\x0c", 2);
    packet.name({}, 12).record(12, ptr);
    packet.name({}, instance).record(16, Packet::txt(txt));
    if (srvPort) packet.name({}, instance).record(33, Packet::srv(*srvPort));
    return packet.bytes();
}

} // namespace

TEST(GoogleCastQuery, IsTheFortyBytePtrQuestion) {
    const QByteArray query = ks::googleCastQuery();
    ASSERT_EQ(query.size(), 40);
    // The explicit 24 keeps the name's closing zero byte, which would be lost if the constructor
    // measured the string itself.
    EXPECT_EQ(query.toHex(), QByteArray("000000000001000000000000") + QByteArray("\x0b_googlecast\x04_tcp\x05local\x00", 24).toHex() +
                                 "000c0001");
}

TEST(GoogleCastAnswer, ReadsTheDeviceFromCompressedRecords) {
    const std::optional<ks::GoogleCastTarget> target =
        ks::googleCastFrom(deviceAnswer({"id=abc123", "fn=Kitchen speaker", "md=Nest Audio", "rs=", "ca=2=x"}, 8010),
                           QStringLiteral("192.168.1.9"));
    ASSERT_TRUE(target);
    // The host is the address passed in, not the SRV record's target, while the port does come
    // from SRV.
    EXPECT_EQ(*target, ks::GoogleCastTarget(QStringLiteral("abc123"), QStringLiteral("Kitchen speaker"),
                                            QStringLiteral("Nest Audio"), QStringLiteral("192.168.1.9"), 8010));
    EXPECT_EQ(target->ability().maxRate, 96000);
}

TEST(GoogleCastAnswer, TxtRulesAndDefaults) {
    struct Case {
        const char* what;
        QByteArray packet;
        std::optional<ks::GoogleCastTarget> expected;
    };
    const QString from = QStringLiteral("10.0.0.2");
    // In the last case "=odd" has no key and "plain" no equals sign, so both are passed over, and
    // "fn=A=B" is split at its first equals sign. A missing md leaves the model empty, whereas a
    // missing fn drops the device.
    const std::vector<Case> cases{
        {"no SRV: port 8009", deviceAnswer({"id=1", "fn=Den", "md=Chromecast"}, std::nullopt),
         ks::GoogleCastTarget(QStringLiteral("1"), QStringLiteral("Den"), QStringLiteral("Chromecast"), from, 8009)},
        {"no fn", deviceAnswer({"id=1", "md=Chromecast"}, 8009), std::nullopt},
        {"skipped strings, a later key wins, '=' kept in values",
         deviceAnswer({"id=1", "=odd", "plain", "fn=A=B", "id=2"}, std::nullopt),
         ks::GoogleCastTarget(QStringLiteral("2"), QStringLiteral("A=B"), QString(), from, 8009)},
    };
    for (const Case& each : cases) EXPECT_EQ(ks::googleCastFrom(each.packet, from), each.expected) << each.what;

    // Without an md entry, the name is what reveals a TV.
    const std::optional<ks::GoogleCastTarget> tv =
        ks::googleCastFrom(deviceAnswer({"id=t", "fn=Lounge TV"}, std::nullopt), from);
    ASSERT_TRUE(tv);
    EXPECT_EQ(tv->kind(), ks::SpeakerKind::tv);
    const std::optional<ks::GoogleCastTarget> denon =
        ks::googleCastFrom(deviceAnswer({"id=d", "fn=Hall", "md=Denon AVR"}, std::nullopt), from);
    ASSERT_TRUE(denon);
    EXPECT_EQ(denon->kind(), ks::SpeakerKind::receiver);
    EXPECT_EQ(denon->ability().maxRate, 192000);
}

TEST(GoogleCastAnswer, MalformedPacketsGiveNothing) {
    const QByteArray good = deviceAnswer({"id=1", "fn=Den"}, 8009);
    // The SRV record still announces 12 bytes of data, but only 9 are left.
    EXPECT_FALSE(ks::googleCastFrom(good.left(good.size() - 3), QStringLiteral("10.0.0.2"))) << "cut short";

    // A name whose pointer points at itself, and two pointers that point at each other.
    Packet selfLoop(0, 1);
    // With no question, the name starts at 12: the label "a", then a pointer back to 12, so
    // following it would read "a" again without end.
    selfLoop.name({"a"}, 12).record(16, Packet::txt({"id=1", "fn=Den"}));
    EXPECT_FALSE(ks::googleCastFrom(selfLoop.bytes(), QStringLiteral("10.0.0.2")));
    Packet pingPong(0, 1);
    // Offset 12 points to 14 and offset 14 back to 12, with no label between them, so a limit on
    // name length alone would never stop this loop.
    pingPong.raw(QByteArray("\xc0\x0e\xc0\x0c", 4)).record(16, Packet::txt({"id=1", "fn=Den"}));
    EXPECT_FALSE(ks::googleCastFrom(pingPong.bytes(), QStringLiteral("10.0.0.2")));
    EXPECT_THROW(ks::dnsName(pingPong.bytes(), 12), ks::Error);

    // A name longer than 255 bytes, made of labels that each point on to the next.
    QByteArray longName(12, '\0');
    // Five labels of 1 + 63 bytes and the closing zero make 321 bytes.
    for (int i = 0; i < 5; ++i) longName.append(char(63)).append(QByteArray(63, 'x'));
    longName.append('\0');
    EXPECT_THROW(ks::dnsName(longName, 12), ks::Error);
}

TEST(GoogleCastAnswer, NamesEndAfterTheFirstPointer) {
    Packet packet(0, 0);
    packet.name({"_googlecast", "_tcp", "local"});
    const int second = packet.size();
    packet.name({"Den"}, 12);
    // The second name starts at 36 and takes 1 + 3 + 2 bytes, so it ends at 42. Returning the
    // place where the pointed-to name ends would give 36, and the record fields would then be read
    // from the wrong offset.
    const auto [name, end] = ks::dnsName(packet.bytes(), second);
    EXPECT_EQ(name, QStringLiteral("Den._googlecast._tcp.local"));
    EXPECT_EQ(end, packet.size());
}

TEST(FindGoogleCast, ListsEachDeviceOnceWithItsLastAnswer) {
    int round = 0;
    kstest::UdpResponder responder([&round](const QByteArray& query) {
        EXPECT_EQ(query, ks::googleCastQuery());
        ++round;
        // The name changes with each query while the id stays "den", which shows that devices are
        // matched by id and that the latest answer wins.
        const QByteArray name = "fn=Den " + QByteArray::number(round);
        return QList<QByteArray>{deviceAnswer({"id=den", name}, 8009), deviceAnswer({"id=attic", "fn=attic"}, 8009),
                                 QByteArray("garbage")};
    });
    const QList<ks::GoogleCastTarget> found = kstest::runTask(ks::findGoogleCast(150, responder.route()));
    EXPECT_EQ(responder.queries.size(), 3);
    ASSERT_EQ(found.size(), 2);
    // "attic" comes before "Den" although a capital D sorts ahead of a small a in plain byte
    // order, so the sorting ignores case.
    EXPECT_EQ(found[0].name(), QStringLiteral("attic"));
    EXPECT_EQ(found[1].name(), QStringLiteral("Den 3"));
    EXPECT_EQ(found[1].host(), QStringLiteral("127.0.0.1"));
}

TEST(GoogleCastTargetJson, RoundTrip) {
    const ks::GoogleCastTarget target(QStringLiteral("abc"), QStringLiteral("Den"), QString(), QStringLiteral("10.0.0.2"), 8009);
    const std::string text = target.toJson().dump();
    EXPECT_EQ(text, R"({"type":"cast","id":"abc","name":"Den","model":"","host":"10.0.0.2","port":8009})");
    // nlohmann::json sorts its keys when parsing, so reading back cannot depend on the order in
    // which toJson wrote them.
    EXPECT_EQ(ks::GoogleCastTarget::fromJson(nlohmann::json::parse(text)), target);
}
