#include "ks_core/cast/upnp_renderer.h"

#include "ks_core/base/error.h"
#include "tests/ks_core/cast/udp_responder.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using Reply = kstest::TestHttpServer::Reply;

namespace {

// The three control addresses are written in different ways on purpose: with a leading slash,
// without one, and with spaces around it. They are the same in every description, so renderers on
// one test server share them. Maker and name go in unescaped, and the UDN is made from the name,
// so different names give different devices.
QByteArray descriptionOf(const QByteArray& maker, const QByteArray& name, bool withConnections = true,
                         bool withRendering = true) {
    QByteArray services =
        "<service><serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType>\n"
        "<controlURL>/upnp/control/rendertransport1</controlURL></service>\n";
    if (withRendering)
        services += "<service><serviceType>urn:schemas-upnp-org:service:RenderingControl:1</serviceType>"
                    "<controlURL>upnp/control/rendercontrol1</controlURL></service>";
    if (withConnections)
        services += "<service><serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>"
                    "<controlURL> /upnp/control/connmgr1 </controlURL></service>";
    return "<?xml version=\"1.0\"?><root><device><deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>"
           "<friendlyName>" + name + "</friendlyName><manufacturer>" + maker +
           "</manufacturer><modelName>Model 7</modelName><UDN>uuid:" + name.toHex() + "</UDN>"
           "<serviceList>" + services + "</serviceList></device></root>";
}

// The sink is a comma-separated list of what the renderer can play, with entries such as
// http-get:*:audio/flac:*, where the third part is the type.
QByteArray protocolInfo(const QByteArray& sink) {
    return "<s:Envelope><s:Body><u:GetProtocolInfoResponse><Source></Source><Sink>" + sink +
           "</Sink></u:GetProtocolInfoResponse></s:Body></s:Envelope>";
}

// The header's name is passed in with its colon, so a test can vary its upper and lower case.
QByteArray ssdpAnswer(const QByteArray& header, const QUrl& location) {
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\n" + header + " " + location.toEncoded() +
           "\r\nST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n";
}

} // namespace

TEST(UpnpDescription, ReadsFieldsAndResolvesControlAddresses) {
    const QUrl location(QStringLiteral("http://192.168.1.20:49152/description.xml"));
    const std::optional<ks::UpnpDescription> description =
        ks::UpnpDescription::parse(QString::fromUtf8(descriptionOf("Tom &amp; Co", "Den")), location);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->maker, QStringLiteral("Tom & Co"));
    EXPECT_EQ(description->name, QStringLiteral("Den"));
    EXPECT_EQ(description->model, QStringLiteral("Model 7"));
    EXPECT_EQ(description->transport, QUrl(QStringLiteral("http://192.168.1.20:49152/upnp/control/rendertransport1")));
    EXPECT_EQ(description->transportType, QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1"));
    // Written without a leading slash, this address is resolved against the description's folder,
    // which is the root here, so it comes out like the other two.
    EXPECT_EQ(description->rendering, QUrl(QStringLiteral("http://192.168.1.20:49152/upnp/control/rendercontrol1")));
    EXPECT_EQ(description->connections, QUrl(QStringLiteral("http://192.168.1.20:49152/upnp/control/connmgr1")));

    QByteArray noTransport = descriptionOf("A", "B");
    // Without an AVTransport service there is nothing to play through, and parse gives no
    // description at all; it does not throw, unlike for an address on another host.
    noTransport.replace("AVTransport", "Other");
    EXPECT_FALSE(ks::UpnpDescription::parse(QString::fromUtf8(noTransport), location));
}

// Each service's control address must be on the host that served the description; a device that
// names another host (the loopback, a router, a name) is not used at all.
TEST(UpnpDescription, TakesControlAddressesOnlyOnTheHostThatServedIt) {
    // The description sits in /dev/, so a relative "avt" becomes /dev/avt, while a leading slash
    // starts from the root.
    const QUrl location(QStringLiteral("http://192.168.1.20:49152/dev/description.xml"));
    const struct {
        const char* service;
        const char* control;
        const char* resolved; // none: refused
    } cases[] = {
        {"AVTransport", "/upnp/control/rendertransport1", "http://192.168.1.20:49152/upnp/control/rendertransport1"},
        {"AVTransport", "avt", "http://192.168.1.20:49152/dev/avt"},
        {"RenderingControl", "http://192.168.1.20:1400/MediaRenderer/RenderingControl/Control",
         "http://192.168.1.20:1400/MediaRenderer/RenderingControl/Control"},
        {"ConnectionManager", "HTTP://192.168.1.20/cm", "http://192.168.1.20/cm"},
        {"AVTransport", "http://10.0.0.9:49152/upnp/control/rendertransport1", nullptr},
        {"AVTransport", "http://127.0.0.1:8080/admin", nullptr},
        {"RenderingControl", "http://[::1]:8080/rc", nullptr},
        {"ConnectionManager", "http://router.local/cm", nullptr},
        {"ConnectionManager", "//10.0.0.9/cm", nullptr},
        {"AVTransport", "http://192.168.1.20@10.0.0.9/avt", nullptr},
        {"RenderingControl", "file:///etc/passwd", nullptr},
    };
    // These must equal the texts in descriptionOf byte for byte, spaces included, and stand in the
    // same order as the services below, because both arrays share one index.
    const QByteArray defaults[] = {"/upnp/control/rendertransport1", "upnp/control/rendercontrol1", " /upnp/control/connmgr1 "};
    const char* services[] = {"AVTransport", "RenderingControl", "ConnectionManager"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " at " + c.control);
        QByteArray text = descriptionOf("Acme", "Den");
        for (int i = 0; i < 3; ++i)
            if (qstrcmp(services[i], c.service) == 0)
                text.replace("<controlURL>" + defaults[i] + "</controlURL>",
                             "<controlURL>" + QByteArray(c.control) + "</controlURL>");
        // A replacement that finds nothing changes nothing and says nothing; without this check, a
        // changed default would leave the case testing the wrong address.
        ASSERT_TRUE(text.contains("<controlURL>" + QByteArray(c.control) + "</controlURL>"));
        if (!c.resolved) {
            // The exception is caught by hand because its message must name the service at fault
            // and the host that served the description. If parse returns, the failure is recorded
            // here.
            try {
                ks::UpnpDescription::parse(QString::fromUtf8(text), location);
                ADD_FAILURE() << "taken";
            } catch (const ks::Error& refused) {
                EXPECT_TRUE(refused.message().startsWith(
                    QStringLiteral("The renderer described at 192.168.1.20 gives its %1 control address on another host")
                        .arg(QLatin1String(c.service))))
                    << refused.message().toStdString();
            }
            continue;
        }
        const std::optional<ks::UpnpDescription> description = ks::UpnpDescription::parse(QString::fromUtf8(text), location);
        ASSERT_TRUE(description);
        // The transport is always set in a parsed description, but the other two are optional; an
        // absent one becomes an empty address, so the comparison fails instead of reading an empty
        // optional.
        const QUrl taken = qstrcmp(c.service, "AVTransport") == 0        ? description->transport
                           : qstrcmp(c.service, "RenderingControl") == 0 ? description->rendering.value_or(QUrl())
                                                                         : description->connections.value_or(QUrl());
        EXPECT_EQ(taken, QUrl(QString::fromLatin1(c.resolved)));
    }
}

TEST(UpnpAbility, PicksTypesByItsOwnOrderAndKindsByName) {
    const ks::CastAbility mixed =
        ks::upnpAbilityFrom(QStringLiteral("http-get:*:AUDIO/X-FLAC:*, http-get:*:audio/flac:*,http-get:*:audio/mp3:*,bad"), 48000);
    // audio/flac is chosen although AUDIO/X-FLAC comes first, so the preference is the function's
    // own and not the renderer's order. The entry "bad" has no parts to split and is passed over.
    EXPECT_EQ(mixed.flac, QStringLiteral("audio/flac"));
    EXPECT_EQ(mixed.mp3, QStringLiteral("audio/mp3"));
    EXPECT_EQ(mixed.wav, std::nullopt);
    EXPECT_EQ(mixed.maxBits, 24);
    // With nothing better on offer, the x- spelling is taken as the renderer gave it.
    EXPECT_EQ(ks::upnpAbilityFrom(QStringLiteral("http-get:*:audio/x-flac:*"), 48000).flac, QStringLiteral("audio/x-flac"));
    const ks::CastAbility l16 = ks::upnpAbilityFrom(QStringLiteral("http-get:*:audio/L16;rate=44100:*"), 48000);
    // Raw L16 counts as none of the three kinds, so a renderer that offers nothing else has no
    // usable format.
    EXPECT_FALSE(l16.flac || l16.mp3 || l16.wav);

    // Maker, model and name can each decide. "Living Room TV" counts as a TV, but "Tvroom" does
    // not, as TV must stand as a word of its own.
    const std::vector<std::tuple<const char*, const char*, const char*, ks::SpeakerKind>> kinds{
        {"Denon", "HEOS", "Lounge", ks::SpeakerKind::receiver},
        {"", "", "Living Room TV", ks::SpeakerKind::tv},
        {"Sony", "BRAVIA 4K", "x", ks::SpeakerKind::tv},
        {"Acme", "AVR-X", "x", ks::SpeakerKind::receiver},
        {"Acme", "Soundbox", "Tvroom", ks::SpeakerKind::speaker},
    };
    for (const auto& [maker, model, name, kind] : kinds)
        EXPECT_EQ(ks::upnpKindOf(QString::fromUtf8(maker), QString::fromUtf8(model), QString::fromUtf8(name)), kind)
            << maker << " " << model << " " << name;
}

class FindUpnpTest : public testing::Test {
protected:
    kstest::TestHttpServer server;

    // Descriptions from this server share one ConnectionManager path, so the sink given here is
    // not tied to a single renderer.
    void serveRenderer(const QString& path, const QByteArray& maker, const QByteArray& name, const QByteArray& sink,
                       bool withConnections = true) {
        server.route("GET", path, Reply::text(descriptionOf(maker, name, withConnections), "text/xml"));
        server.route("POST", QStringLiteral("/upnp/control/connmgr1"), Reply::text(protocolInfo(sink), "text/xml"));
    }
};

TEST_F(FindUpnpTest, FindsRenderersOnceEachAndLeavesOutThoseItCannotUse) {
    server.route("GET", QStringLiteral("/den.xml"), Reply::text(descriptionOf("Denon", "Den"), "text/xml"));
    server.route("GET", QStringLiteral("/attic.xml"), Reply::text(descriptionOf("Acme", "attic"), "text/xml"));
    server.route("GET", QStringLiteral("/sonos.xml"), Reply::text(descriptionOf("Sonos, Inc.", "Kitchen"), "text/xml"));
    server.route("GET", QStringLiteral("/bare.xml"), Reply::text(descriptionOf("Acme", "Bare", false), "text/xml"));
    server.route("POST", QStringLiteral("/upnp/control/connmgr1"), [](const kstest::TestHttpServer::Request&) {
        return Reply::text(protocolInfo("http-get:*:audio/L16:*,http-get:*:audio/flac:*"), "text/xml");
    });
    const QUrl den = server.url(QStringLiteral("/den.xml"));
    // Den is announced twice with differently written header names, and the last answer has no
    // location at all. The whole batch is repeated for each query received.
    kstest::UdpResponder responder([&](const QByteArray&) {
        return QList<QByteArray>{ssdpAnswer("LOCATION:", den), ssdpAnswer("location:", den),
                                 ssdpAnswer("Location:", server.url(QStringLiteral("/attic.xml"))),
                                 ssdpAnswer("LOCATION:", server.url(QStringLiteral("/sonos.xml"))),
                                 ssdpAnswer("LOCATION:", server.url(QStringLiteral("/bare.xml"))),
                                 "HTTP/1.1 200 OK\r\nST: x\r\n\r\n"};
    });
    const QList<ks::UpnpTarget> found = kstest::runTask(ks::findUpnp(150, responder.route()));
    // Two are left out: Bare has no ConnectionManager to ask for its formats, and Kitchen is
    // dropped because of its maker.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].name(), QStringLiteral("attic"));
    EXPECT_EQ(found[1].name(), QStringLiteral("Den"));
    EXPECT_EQ(found[1].kind(), ks::SpeakerKind::receiver);
    // Both renderers gave the same list of formats, so the higher rate comes from Den's being a
    // receiver, not from its answer.
    EXPECT_EQ(found[1].ability().maxRate, 192000);
    EXPECT_EQ(found[0].ability().maxRate, 48000);
    EXPECT_EQ(found[1].host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(found[1].port(), server.port());
    EXPECT_EQ(found[1].location(), den);
    // Repeated announcements of one location lead to a single fetch.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/den.xml")).size(), 1);
    // Kitchen had to be fetched before it could be left out, because its maker stands only in the
    // description.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/sonos.xml")).size(), 1);
}

TEST_F(FindUpnpTest, ALocationOnAnotherHostThanTheSenderIsNotFetched) {
    // This renderer is usable in every other respect, so an empty result can only come from the
    // sender's address.
    serveRenderer(QStringLiteral("/d.xml"), "Acme", "Study", "http-get:*:audio/mpeg:*");
    const QUrl location = server.url(QStringLiteral("/d.xml"));
    kstest::UdpResponder stranger([&](const QByteArray&) { return QList<QByteArray>{ssdpAnswer("LOCATION:", location)}; },
                                  QHostAddress(QStringLiteral("127.0.0.2")));
    const QList<ks::UpnpTarget> found = kstest::runTask(ks::findUpnp(150, stranger.route()));
    EXPECT_TRUE(found.isEmpty());
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/d.xml")).isEmpty());
}

// The renderer's description comes from 127.0.0.1 and sends its ConnectionManager calls to
// another address, where a server stands ready to answer: it is refused, and that address is
// never asked; a renderer beside it that keeps to its own host is found.
TEST_F(FindUpnpTest, ARendererWhoseControlIsOnAnotherHostIsRefusedAndThatHostNeverReached) {
    QTcpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    QList<QTcpSocket*> reached;
    QObject::connect(&elsewhere, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = elsewhere.nextPendingConnection();
        reached.append(socket);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            const QByteArray body = protocolInfo("http-get:*:audio/flac:*");
            // A complete, valid reply: if this address were asked after all, Elsewhere would turn
            // up among the results as well as in the list of connections.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    });
    QByteArray pointing = descriptionOf("Acme", "Elsewhere");
    // The spaces belong to the text being replaced. Only the ConnectionManager's address moves;
    // the other two stay on the first host.
    pointing.replace(" /upnp/control/connmgr1 ",
                     QStringLiteral("http://127.0.0.2:%1/upnp/control/connmgr1").arg(elsewhere.serverPort()).toUtf8());
    server.route("GET", QStringLiteral("/elsewhere.xml"), Reply::text(pointing, "text/xml"));
    serveRenderer(QStringLiteral("/home.xml"), "Acme", "Home", "http-get:*:audio/flac:*");
    kstest::UdpResponder responder([&](const QByteArray&) {
        return QList<QByteArray>{ssdpAnswer("LOCATION:", server.url(QStringLiteral("/elsewhere.xml"))),
                                 ssdpAnswer("LOCATION:", server.url(QStringLiteral("/home.xml")))};
    });
    const QList<ks::UpnpTarget> found = kstest::runTask(ks::findUpnp(150, responder.route()));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].name(), QStringLiteral("Home"));
    // The description itself was fetched, since it came from the host that answered; the refusal
    // follows from reading it.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/elsewhere.xml")).size(), 1);
    // Counts connections and not just requests, so even opening a socket to the other host would
    // fail the test.
    EXPECT_TRUE(reached.isEmpty());
}

TEST_F(FindUpnpTest, ADescriptionThatNeverAnswersIsGivenUpAfterItsLimit) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    // Accepts the connection and then says nothing. The socket is taken and kept, so the client
    // sees neither an answer nor a close, and only its own time limit can end the wait.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.append(silent.nextPendingConnection()); });
    QUrl location(QStringLiteral("http://127.0.0.1/description.xml"));
    location.setPort(silent.serverPort());
    kstest::UdpResponder responder([&](const QByteArray&) { return QList<QByteArray>{ssdpAnswer("LOCATION:", location)}; });
    QElapsedTimer took;
    took.start();
    // The search lasts 60 ms, but the call returns only when the fetch has been given up, so the
    // runner gets a much longer limit of 20 s.
    const QList<ks::UpnpTarget> found = kstest::runTask(ks::findUpnp(60, responder.route()), std::chrono::seconds(20));
    const qint64 elapsed = took.elapsed();
    EXPECT_TRUE(found.isEmpty());
    // The location was repeated for each query, yet one connection was made, and none was tried
    // again after the timeout.
    EXPECT_EQ(held.size(), 1);
    // Connected at once, then the wait for the answer's head has its 3 s.
    EXPECT_GE(elapsed, ks::upnpDescriptionStageMs);
    // The upper bound leaves room for a slow machine, but would catch limits that add up stage
    // after stage.
    EXPECT_LT(elapsed, 3 * ks::upnpDescriptionStageMs);
}

TEST_F(FindUpnpTest, TheSpeakerDrivesTheVolumeOnlyWhereThereIsRenderingControl) {
    // Tells the calls apart by their SOAPAction header, as both go to the same address.
    server.route("POST", QStringLiteral("/rc"), [](const kstest::TestHttpServer::Request& request) {
        if (request.header("soapaction").contains("#GetVolume"))
            return Reply::text("<u:R><CurrentVolume>27</CurrentVolume></u:R>", "text/xml");
        return Reply::text("<u:R></u:R>", "text/xml");
    });
    ks::UpnpDescription description;
    description.name = QStringLiteral("Study");
    description.transport = server.url(QStringLiteral("/avt"));
    description.transportType = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
    description.rendering = server.url(QStringLiteral("/rc"));
    description.renderingType = QStringLiteral("urn:schemas-upnp-org:service:RenderingControl:1");
    // Built by hand without a search, so the default ability and a location that is never served
    // are enough.
    const ks::UpnpTarget target(description, server.url(QStringLiteral("/d.xml")), ks::CastAbility{});
    std::unique_ptr<ks::CastSpeaker> speaker = target.open();
    EXPECT_EQ(kstest::runTask(speaker->volume()), 27);
    kstest::runTask(speaker->setVolume(150));
    kstest::runTask(speaker->setVolume(-5));
    const QList<kstest::TestHttpServer::Request> sent = server.requestsFor(QStringLiteral("/rc"));
    // One read and two writes, recorded in the order they were made: 150 goes out as 100 and -5 as
    // 0.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent[0].body.contains("<InstanceID>0</InstanceID><Channel>Master</Channel></u:GetVolume>"));
    EXPECT_TRUE(sent[1].body.contains("<Channel>Master</Channel><DesiredVolume>100</DesiredVolume>"));
    EXPECT_TRUE(sent[2].body.contains("<DesiredVolume>0</DesiredVolume>"));
    speaker->close();

    description.rendering.reset();
    description.renderingType.clear();
    // The target is a temporary that is gone after this line, so the speaker has to keep what it
    // needs by itself.
    std::unique_ptr<ks::CastSpeaker> bare = ks::UpnpTarget(description, QUrl(), ks::CastAbility{}).open();
    // The server still holds the earlier requests; clearing them makes the final check cover just
    // this speaker.
    server.clearRequests();
    // Without rendering control the volume reads 0 and setting it does nothing. Neither is an
    // error, and nothing is sent.
    EXPECT_EQ(kstest::runTask(bare->volume()), 0);
    kstest::runTask(bare->setVolume(30));
    EXPECT_TRUE(server.requests().isEmpty());
}
