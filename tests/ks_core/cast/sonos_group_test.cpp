/*
 * Checks how speaker groups are read from the household's state, how they are found on the
 * network, and how a group's volume and transport are driven. The first tests feed text or JSON
 * straight to the parsing functions. The fixture tests put a small HTTP server in the place of a
 * player and a UdpResponder in the place of the search, with loopback addresses acting as separate
 * devices. All these addresses are asked on the HTTP server's port, which findSonos and usePort
 * receive in place of the usual one.
 */
#include "ks_core/cast/sonos_group.h"

#include "ks_core/models/json_format_error.h"
#include "tests/ks_core/cast/udp_responder.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QTcpServer>

using Reply = kstest::TestHttpServer::Reply;

namespace {

// The values go in unescaped, so a caller writes XML entities itself, as in "Bath &amp;amp; Co".
// The last argument is for whole attributes such as Invisible="1". Filling all places in one arg()
// call keeps a percent sign in a value from being taken for a place.
QString member(const char* uuid, const char* name, const char* location, const char* extra = "") {
    return QStringLiteral("<ZoneGroupMember UUID=\"%1\" Location=\"%3\" ZoneName=\"%2\" %4/>")
        .arg(QLatin1String(uuid), QLatin1String(name), QLatin1String(location), QLatin1String(extra));
}

// The group's ID is its coordinator's with ":1" added, so RINCON_K gives RINCON_K:1. The
// coordinator need not be among the members, which one case below relies on.
QString group(const char* coordinator, const QString& members) {
    return QStringLiteral("<ZoneGroup Coordinator=\"%1\" ID=\"%1:1\">%2</ZoneGroup>").arg(QLatin1String(coordinator), members);
}

} // namespace

TEST(SonosGroups, ReadsGroupsRoomsAndNames) {
    const QString state =
        QStringLiteral("<ZoneGroupState><ZoneGroups>") +
        group("RINCON_K", member("RINCON_D", "Dining", "http://192.168.1.31:1400/xml/device_description.xml") +
                              QStringLiteral("\n") +
                              member("RINCON_K", "Kitchen", "http://192.168.1.30:1400/xml/device_description.xml")) +
        group("RINCON_B", member("RINCON_B", "Bath &amp; Co", "http://192.168.1.40:1400/x") +
                              member("RINCON_SUB", "Bath &amp; Co", "http://192.168.1.41:1400/x") +
                              member("RINCON_HIDDEN", "Boost", "http://192.168.1.42:1400/x", "Invisible=\"1\"")) +
        group("RINCON_GONE", member("RINCON_X", "Attic", "http://192.168.1.50:1400/x")) +
        group("RINCON_NOHOST", member("RINCON_NOHOST", "Garage", "not an address")) +
        QStringLiteral("<ZoneGroup ID=\"x\">") + member("RINCON_Y", "Porch", "http://192.168.1.60:1400/x") +
        QStringLiteral("</ZoneGroup></ZoneGroups></ZoneGroupState>");
    const QList<ks::SonosGroup> groups = ks::sonosGroupsFrom(state);
    // Five groups go in and two come out. RINCON_GONE is not among its own members, RINCON_NOHOST
    // has a location without a host, and the last group names no coordinator.
    ASSERT_EQ(groups.size(), 2);
    // The hidden member is left out, and a second member with the same room name adds no room, so
    // the name has no "+ 1". This group stands first although it came second in the text, as the
    // list is sorted by name.
    EXPECT_EQ(groups[0], ks::SonosGroup(QStringLiteral("RINCON_B"), QStringLiteral("Bath & Co"),
                                        QStringLiteral("192.168.1.40"), {QStringLiteral("Bath & Co")}));
    // The coordinator's room leads and gives the host, even though Dining was listed ahead of it;
    // the other room is counted as "+ 1".
    EXPECT_EQ(groups[1], ks::SonosGroup(QStringLiteral("RINCON_K"), QStringLiteral("Kitchen + 1"),
                                        QStringLiteral("192.168.1.30"), {QStringLiteral("Kitchen"), QStringLiteral("Dining")}));
}

TEST(SonosGroups, KindsFromModelNames) {
    const std::vector<std::pair<const char*, ks::SpeakerKind>> models{
        {"Sonos Arc", ks::SpeakerKind::soundbar}, {"Beam", ks::SpeakerKind::soundbar},
        {"Sonos Port", ks::SpeakerKind::amp},     {"Connect:Amp", ks::SpeakerKind::amp},
        {"ZP120", ks::SpeakerKind::amp},          {"Sonos One", ks::SpeakerKind::speaker},
        {"Sonos Era 100", ks::SpeakerKind::speaker},
    };
    // The names are recognised with or without the maker's prefix, and one that matches nothing
    // special counts as a plain speaker.
    for (const auto& [model, kind] : models) EXPECT_EQ(ks::speakerKindOf(QString::fromUtf8(model)), kind) << model;
}

TEST(SonosGroups, JsonRoundTripAndAnUnknownKindFails) {
    const ks::SonosGroup written(QStringLiteral("RINCON_K"), QStringLiteral("Kitchen + 1"), QStringLiteral("192.168.1.30"),
                                 {QStringLiteral("Kitchen"), QStringLiteral("Dining")}, ks::SpeakerKind::soundbar);
    const nlohmann::ordered_json json = written.toJson();
    EXPECT_EQ(json.dump(), R"({"type":"sonos","id":"RINCON_K","name":"Kitchen + 1","host":"192.168.1.30",)"
                           R"("rooms":["Kitchen","Dining"],"kind":"soundbar"})");
    EXPECT_EQ(ks::SonosGroup::fromJson(nlohmann::json::parse(json.dump())), written);
    // Only the kind is altered, so the exception can have no other cause. An unknown word is an
    // error here, not a silent fall back to a plain speaker.
    nlohmann::json odd = nlohmann::json::parse(json.dump());
    odd["kind"] = "subwoofer";
    EXPECT_THROW(ks::SonosGroup::fromJson(odd), ks::JsonFormatError);
}

class SonosPlayerTest : public testing::Test {
protected:
    kstest::TestHttpServer player;

    void SetUp() override {
        const QString location = QStringLiteral("http://127.0.0.1:%1/xml/device_description.xml").arg(player.port());
        const QString state = QStringLiteral("<ZoneGroupState><ZoneGroups>") +
                              group("RINCON_K", member("RINCON_K", "Kitchen", location.toUtf8().constData())) +
                              group("RINCON_T", member("RINCON_T", "TV Room", "http://127.0.0.2:1/x")) +
                              group("RINCON_A", member("RINCON_A", "Attic", "http://127.0.0.3:1/x")) +
                              QStringLiteral("</ZoneGroups></ZoneGroupState>");
        // The state is a document carried as text inside another one, so its markup must be
        // escaped; left as it is, its tags would become part of the envelope.
        const QByteArray escaped = state.toHtmlEscaped().toUtf8();
        player.route("POST", QStringLiteral("/ZoneGroupTopology/Control"),
                     Reply::text("<s:Envelope><s:Body><u:GetZoneGroupStateResponse><ZoneGroupState>" + escaped +
                                     "</ZoneGroupState></u:GetZoneGroupStateResponse></s:Body></s:Envelope>",
                                 "text/xml"));
        player.route("GET", QStringLiteral("/xml/device_description.xml"),
                     Reply::text("<root><device><modelName>Sonos Beam</modelName></device></root>", "text/xml"));
        // The same reply goes to any action on this path, so the tests tell reads from writes by
        // the recorded requests.
        player.route("POST", QStringLiteral("/MediaRenderer/GroupRenderingControl/Control"),
                     Reply::text("<u:R><CurrentVolume>18</CurrentVolume></u:R>", "text/xml"));
        player.route("POST", QStringLiteral("/MediaRenderer/AVTransport/Control"), Reply::text("<u:R/>", "text/xml"));
    }
};

// The first player to answer tells the household; a group is listed only when its coordinator
// answered the search too, and an address that only the state names is never asked anything.
TEST_F(SonosPlayerTest, FindsTheHouseholdThroughTheFirstPlayerThatAnswers) {
    QTcpServer named; // where the Attic's coordinator would be asked for its model
    // Uses the player's port, since that is where findSonos would ask; listening on another port
    // would miss the very connection this test rules out.
    ASSERT_TRUE(named.listen(QHostAddress(QStringLiteral("127.0.0.3")), player.port()));
    int askedThere = 0;
    QObject::connect(&named, &QTcpServer::newConnection, [&] {
        ++askedThere;
        delete named.nextPendingConnection();
    });
    int answered = 0;
    kstest::UdpResponder responder([&](const QByteArray& query) {
        EXPECT_TRUE(query.contains("ST: urn:schemas-upnp-org:device:ZonePlayer:1\r\n"));
        ++answered;
        // The answer has no LOCATION line, so the player's address has to come from the datagram's
        // sender.
        return QList<QByteArray>{"HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:ZonePlayer:1\r\n\r\n"};
    });
    responder.alsoAnswerFrom(QHostAddress(QStringLiteral("127.0.0.2"))); // the TV Room's player
    const QList<ks::SonosGroup> groups = kstest::runTask(ks::findSonos(1'500, responder.route(), player.port()));
    EXPECT_GE(answered, 1);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].name(), QStringLiteral("Kitchen"));
    EXPECT_EQ(groups[0].host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(groups[0].kind(), ks::SpeakerKind::soundbar);
    // The other player cannot be asked for its model: it stays a speaker.
    EXPECT_EQ(groups[1].name(), QStringLiteral("TV Room"));
    EXPECT_EQ(groups[1].host(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(groups[1].kind(), ks::SpeakerKind::speaker);
    // Gives a late connection 200 ms to arrive, as checking at once could pass too early.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(askedThere, 0);
    const QList<kstest::TestHttpServer::Request> asked = player.requestsFor(QStringLiteral("/ZoneGroupTopology/Control"));
    // Two players answered, yet the household's state was fetched just once.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].header("soapaction"), "\"urn:schemas-upnp-org:service:ZoneGroupTopology:1#GetZoneGroupState\"");
}

TEST_F(SonosPlayerTest, NoAnswerGivesNoGroupsAndSendsNothingElse) {
    kstest::UdpResponder responder([](const QByteArray&) { return QList<QByteArray>{}; });
    EXPECT_TRUE(kstest::runTask(ks::findSonos(90, responder.route(), player.port())).isEmpty());
    // An unanswered search is sent three times within its 90 ms.
    EXPECT_EQ(responder.queries.size(), 3);
    EXPECT_TRUE(player.requests().isEmpty());
}

TEST_F(SonosPlayerTest, TheGroupVolumeAndTheHandBack) {
    ks::SonosSpeaker speaker(ks::SonosGroup(QStringLiteral("RINCON_K"), QStringLiteral("Kitchen"),
                                            QStringLiteral("127.0.0.1"), {QStringLiteral("Kitchen")}));
    // Must come before the first call, so that the requests reach the test server.
    speaker.usePort(player.port());
    EXPECT_EQ(kstest::runTask(speaker.volume()), 18);
    kstest::runTask(speaker.setVolume(120));
    kstest::runTask(speaker.release());
    const QList<kstest::TestHttpServer::Request> volume =
        player.requestsFor(QStringLiteral("/MediaRenderer/GroupRenderingControl/Control"));
    // One request for reading and two for setting: a snapshot of the group's volume goes out ahead
    // of the new value, and 120 is sent as 100.
    ASSERT_EQ(volume.size(), 3);
    EXPECT_TRUE(volume[0].header("soapaction").endsWith("GroupRenderingControl:1#GetGroupVolume\""));
    EXPECT_TRUE(volume[1].header("soapaction").endsWith("#SnapshotGroupVolume\""));
    EXPECT_TRUE(volume[2].body.contains("<InstanceID>0</InstanceID><DesiredVolume>100</DesiredVolume>"));
    const QList<kstest::TestHttpServer::Request> transport =
        player.requestsFor(QStringLiteral("/MediaRenderer/AVTransport/Control"));
    ASSERT_EQ(transport.size(), 1);
    // Releasing points the transport back at the player's own queue, named by the group's id, with
    // empty metadata.
    EXPECT_TRUE(transport[0].body.contains(
        "<CurrentURI>x-rincon-queue:RINCON_K#0</CurrentURI><CurrentURIMetaData></CurrentURIMetaData>"));
}
