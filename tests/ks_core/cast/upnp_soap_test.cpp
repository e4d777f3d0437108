/*
 * Pins the exact text that the UPnP helpers produce and accept, then runs the same code over
 * loopback. The pure text functions come first, fed by soapLoadOf. upnpCall and AvTransport then
 * post to a local HTTP server whose replies soapAnswer wraps, and the tests read back both the
 * parsed result and the recorded request. ssdpSearch talks to a UDP responder instead of the real
 * multicast group. Expected strings are compared byte for byte in many places, so a change in
 * spacing, quoting or element order fails here.
 */
#include "ks_core/cast/upnp_soap.h"

#include "ks_core/cast/cast_refused.h"
#include "tests/ks_core/cast/udp_responder.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The artist holds an ampersand so that escaping shows in the metadata, and the duration ends in
// 900 ms so that rounding up would show as 0:03:06.
ks::CastLoad soapLoadOf(QString title, std::optional<QUrl> art = std::nullopt) {
    ks::CastLoad load;
    load.item.key = QStringLiteral("7");
    load.item.title = std::move(title);
    load.item.artist = QStringLiteral("Nina & Co");
    load.item.album = QStringLiteral("Blue");
    load.item.duration = 185'900ms;
    load.url = QUrl(QStringLiteral("http://10.0.0.5:41000/t0ken/7.flac"));
    load.contentType = QStringLiteral("audio/flac");
    load.artUrl = std::move(art);
    return load;
}

// The fragment goes in as it is, so callers escape their own text. The u: prefix they use is
// declared nowhere in the reply, so the reader under test must accept an unbound prefix.
QByteArray soapAnswer(const QByteArray& inner) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + inner +
           "</s:Body></s:Envelope>";
}

} // namespace

TEST(UpnpText, EscapingKeepsApostrophesAndUnescapesAmpersandLast) {
    EXPECT_EQ(ks::upnpEscape(QStringLiteral("a<b & \"c\" 'd'>")), QStringLiteral("a&lt;b &amp; &quot;c&quot; 'd'&gt;"));
    // Order matters for the last entity: "&amp;lt;" must become "&lt;". Replacing the ampersand
    // first would leave "&lt;" for a later step to turn into "<".
    EXPECT_EQ(ks::upnpUnescape(QStringLiteral("&lt;x&gt; &quot;&apos;&#39; &amp;lt;")), QStringLiteral("<x> \"'' &lt;"));
}

TEST(UpnpText, ClockDurationAndState) {
    // Whole seconds are cut, not rounded: 185 900 ms is 185 s, which is 3 * 60 + 5.
    EXPECT_EQ(ks::upnpClock(185'900ms), QStringLiteral("0:03:05"));
    EXPECT_EQ(ks::upnpClock(3h + 4min), QStringLiteral("3:04:00"));
    // Hours are a running total and do not wrap into days.
    EXPECT_EQ(ks::upnpClock(30h + 59s), QStringLiteral("30:00:59"));

    // Input that cannot be read gives zero instead of an error: too few parts, too many parts, a
    // letter for the hours, an empty text or no text at all. A fraction is kept, so 0:03:05.250 is
    // 185 000 + 250 ms.
    const std::vector<std::pair<std::optional<QString>, ks::Duration>> durations{
        {QStringLiteral("0:03:05.250"), 185'250ms}, {QStringLiteral("1:00:00"), 1h},
        {QStringLiteral("NOT_IMPLEMENTED"), 0ms},   {QStringLiteral(""), 0ms},
        {std::nullopt, 0ms},                        {QStringLiteral("1:2"), 0ms},
        {QStringLiteral("a:00:01"), 0ms},           {QStringLiteral("0:00:01:00"), 0ms},
    };
    for (const auto& [text, expected] : durations) EXPECT_EQ(ks::upnpDuration(text), expected) << text.value_or(QStringLiteral("none")).toStdString();

    EXPECT_EQ(ks::upnpState(QStringLiteral("PLAYING")), ks::CastState::playing);
    EXPECT_EQ(ks::upnpState(QStringLiteral("PAUSED_PLAYBACK")), ks::CastState::paused);
    EXPECT_EQ(ks::upnpState(QStringLiteral("TRANSITIONING")), ks::CastState::loading);
    EXPECT_EQ(ks::upnpState(QStringLiteral("NO_MEDIA_PRESENT")), ks::CastState::stopped);
    // A missing state counts as stopped, as an empty player does.
    EXPECT_EQ(ks::upnpState(std::nullopt), ks::CastState::stopped);
}

TEST(UpnpText, DidlCarriesTheEscapedItemAndArtOnlyWhenThere) {
    const QString plain = ks::upnpDidl(soapLoadOf(QStringLiteral("Rock & Roll")));
    // Comparing the whole document also proves that no art element is written without art. The
    // item id is 1 although the load's key is 7, and the 900 ms are dropped from the duration,
    // whose fraction reads .000.
    EXPECT_EQ(plain,
              QStringLiteral("<DIDL-Lite xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                             "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
                             "xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\">"
                             "<item id=\"1\" parentID=\"0\" restricted=\"1\"><dc:title>Rock &amp; Roll</dc:title>"
                             "<dc:creator>Nina &amp; Co</dc:creator><upnp:artist>Nina &amp; Co</upnp:artist>"
                             "<upnp:album>Blue</upnp:album><upnp:class>object.item.audioItem.musicTrack</upnp:class>"
                             "<res protocolInfo=\"http-get:*:audio/flac:*\" duration=\"0:03:05.000\">"
                             "http://10.0.0.5:41000/t0ken/7.flac</res></item></DIDL-Lite>"));
    // The third argument replaces the "*" that ends protocolInfo in the plain document above.
    const QString withArt =
        ks::upnpDidl(soapLoadOf(QStringLiteral("x"), QUrl(QStringLiteral("http://10.0.0.5:41000/t0ken/7.jpg"))),
                     ks::upnpDlnaProtocol);
    EXPECT_TRUE(withArt.contains(QStringLiteral("<upnp:albumArtURI>http://10.0.0.5:41000/t0ken/7.jpg</upnp:albumArtURI>")));
    EXPECT_TRUE(withArt.contains(QStringLiteral("http-get:*:audio/flac:DLNA.ORG_OP=01;DLNA.ORG_CI=0;")));
}

// GoogleTest builds a new fixture for each test, so routes and recorded requests do not carry
// over. The client is declared after the server and is therefore destroyed before it.
class UpnpCallTest : public testing::Test {
protected:
    kstest::TestHttpServer server;
    QNetworkAccessManager client;
    // Appears twice in a request: in the SOAPAction header, and as the namespace of the action
    // element.
    const QString type = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
};

TEST_F(UpnpCallTest, SendsTheEnvelopeAndReadsTheLastOfEachElement) {
    server.route("POST", QStringLiteral("/ctl"),
                 kstest::TestHttpServer::Reply::text(
                     soapAnswer("<u:GetVolumeResponse><CurrentVolume>35</CurrentVolume><CurrentVolume>40</CurrentVolume>"
                                "<Note>a &amp;lt; b</Note></u:GetVolumeResponse>"),
                     "text/xml"));
    const ks::UpnpArguments arguments{{QStringLiteral("InstanceID"), QStringLiteral("0")},
                                      {QStringLiteral("Title"), QStringLiteral("<a> & \"b\" 'c'")}};
    const QHash<QString, QString> answer = kstest::runTask(
        ks::upnpCall(client, server.url(QStringLiteral("/ctl")), type, QStringLiteral("GetVolume"), arguments));
    // The answer is keyed by element name, so a repeated element keeps its later value: 40
    // replaces 35.
    EXPECT_EQ(answer.value(QStringLiteral("CurrentVolume")), QStringLiteral("40"));
    // Exactly one level of escaping is removed. A second pass would give "a < b" and damage values
    // that themselves carry escaped markup.
    EXPECT_EQ(answer.value(QStringLiteral("Note")), QStringLiteral("a &lt; b"));

    const kstest::TestHttpServer::Request request = server.requestsFor(QStringLiteral("/ctl")).at(0);
    // The quotes are part of the header value.
    EXPECT_EQ(request.header("soapaction"), "\"urn:schemas-upnp-org:service:AVTransport:1#GetVolume\"");
    EXPECT_EQ(request.header("content-type"), "text/xml; charset=\"utf-8\"");
    // Arguments must appear in the order given, with their values escaped.
    EXPECT_EQ(request.body,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
              "<u:GetVolume xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><InstanceID>0</InstanceID>"
              "<Title>&lt;a&gt; &amp; &quot;b&quot; 'c'</Title></u:GetVolume></s:Body></s:Envelope>");
}

TEST_F(UpnpCallTest, AFaultIsARefusalNamingTheActionStatusAndCode) {
    struct Case {
        QByteArray body;
        int status;
        QString message;
    };
    // The code comes from errorCode. Where the body has none, or is empty as with the 404, the
    // message shows "?" and still names the action and the HTTP status.
    const std::vector<Case> cases{
        {soapAnswer("<s:Fault><detail><UPnPError><errorCode>701</errorCode></UPnPError></detail></s:Fault>"), 500,
         QStringLiteral("Seek: HTTP 500, UPnP error 701")},
        {soapAnswer("<s:Fault><faultstring>UPnPError</faultstring></s:Fault>"), 500,
         QStringLiteral("Seek: HTTP 500, UPnP error ?")},
        {"", 404, QStringLiteral("Seek: HTTP 404, UPnP error ?")},
    };
    for (const Case& each : cases) {
        kstest::TestHttpServer::Reply reply = kstest::TestHttpServer::Reply::text(each.body, "text/xml");
        reply.status = each.status;
        // Each pass routes the same path again, and the new reply has to take the place of the
        // previous one.
        server.route("POST", QStringLiteral("/ctl"), reply);
        const ks::UpnpArguments none;
        try {
            kstest::runTask(ks::upnpCall(client, server.url(QStringLiteral("/ctl")), type, QStringLiteral("Seek"), none));
            // Reached only if the call returns normally. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "no refusal for " << each.message.toStdString();
        } catch (const ks::CastRefused& refused) {
            EXPECT_EQ(refused.message(), each.message);
        }
    }
}

TEST_F(UpnpCallTest, TheTransportCommandsSendTheirArgumentsInOrder) {
    // One control URL serves every action, so the reply is picked by the SOAPAction header.
    // Commands get an answer without values, which must count as success.
    server.route("POST", QStringLiteral("/ctl"), [](const kstest::TestHttpServer::Request& request) {
        if (request.header("soapaction").contains("#GetTransportInfo"))
            return kstest::TestHttpServer::Reply::text(
                soapAnswer("<u:R><CurrentTransportState>PAUSED_PLAYBACK</CurrentTransportState></u:R>"), "text/xml");
        if (request.header("soapaction").contains("#GetPositionInfo"))
            return kstest::TestHttpServer::Reply::text(
                soapAnswer("<u:R><RelTime>0:00:12.5</RelTime><TrackDuration>0:03:00</TrackDuration>"
                           "<TrackURI>http://a/b?c=1&amp;d=2</TrackURI></u:R>"),
                "text/xml");
        return kstest::TestHttpServer::Reply::text(soapAnswer("<u:R></u:R>"), "text/xml");
    });
    const ks::AvTransport transport(server.url(QStringLiteral("/ctl")), type, QStringLiteral("*"));
    const ks::CastReading reading = kstest::runTask(transport.read(client));
    // One reading joins both answers: the state from GetTransportInfo, the times and the URI from
    // GetPositionInfo. The ".5" is half a second, not 5 ms, and the URI comes back with its
    // "&amp;" decoded.
    EXPECT_EQ(reading, (ks::CastReading{ks::CastState::paused, 12'500ms, 3min, QStringLiteral("http://a/b?c=1&d=2")}));

    // Drops what read() sent, so that the count below covers the three commands alone.
    server.clearRequests();
    kstest::runTask(transport.seek(client, 65'400ms));
    kstest::runTask(transport.play(client));
    kstest::runTask(transport.setNext(client, std::nullopt));
    const QList<kstest::TestHttpServer::Request> sent = server.requestsFor(QStringLiteral("/ctl"));
    ASSERT_EQ(sent.size(), 3);
    // 65 400 ms is sent as 0:01:05, cut to whole seconds like the clock text.
    EXPECT_TRUE(sent[0].body.contains("<InstanceID>0</InstanceID><Unit>REL_TIME</Unit><Target>0:01:05</Target>"));
    EXPECT_TRUE(sent[1].body.contains("<InstanceID>0</InstanceID><Speed>1</Speed>"));
    // Having no next track is sent as two empty elements; they are not left out.
    EXPECT_TRUE(sent[2].body.contains("<InstanceID>0</InstanceID><NextURI></NextURI><NextURIMetaData></NextURIMetaData>"));
}

TEST(SsdpSearch, SendsTheSearchEachRoundAndHandsOverEveryAnswer) {
    // The second datagram is not valid UTF-8 at its end: c3 a9 decodes to é, while the lone ff has
    // to become U+FFFD without losing the rest.
    kstest::UdpResponder responder([](const QByteArray&) {
        return QList<QByteArray>{"HTTP/1.1 200 OK\r\nST: x\r\n\r\n", QByteArray("caf\xc3\xa9 \xff")};
    });
    QList<QPair<QString, QString>> answers;
    const ks::SsdpAnswer onAnswer = [&answers](const QString& sender, const QString& text) { answers.append({sender, text}); };
    kstest::runTask(ks::ssdpSearch(QStringLiteral("urn:x:device:Y:1"), onAnswer, 300, nullptr, responder.route()));
    ASSERT_EQ(responder.queries.size(), 3);
    EXPECT_EQ(responder.queries[0], "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: "
                                    "1\r\nST: urn:x:device:Y:1\r\n\r\n");
    // Three rounds with two datagrams each. Repeated answers are handed over again, so a caller
    // that wants each device once must filter them itself.
    ASSERT_EQ(answers.size(), 6);
    EXPECT_EQ(answers[0].first, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(answers[1].second, QStringLiteral("caf\u00e9 \ufffd"));
}

TEST(SsdpSearch, ADoneDuringTheFirstRoundEndsTheSearchThere) {
    // Shared by the callback and the search: the first answer signals it while the search is still
    // waiting.
    auto done = std::make_shared<ks::OneShot>();
    kstest::UdpResponder responder([](const QByteArray&) { return QList<QByteArray>{"HTTP/1.1 200 OK\r\n\r\n"}; });
    const ks::SsdpAnswer onAnswer = [done](const QString&, const QString&) { done->signal(); };
    QElapsedTimer took;
    took.start();
    kstest::runTask(ks::ssdpSearch(QStringLiteral("ssdp:all"), onAnswer, 30'000, done, responder.route()));
    // Far below the 30 000 passed in, yet loose enough for a slow machine. The single query shows
    // that no second round began.
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_EQ(responder.queries.size(), 1);
}

TEST(SsdpSearch, WithoutAnAddressNothingIsSentAndTheRoundsStillRun) {
    // With the first field of the route empty, the search must still run to its end without
    // throwing and without calling back.
    ks::MulticastRoute nowhere{{}, QHostAddress(QStringLiteral("127.0.0.1")), 9};
    int answers = 0;
    const ks::SsdpAnswer onAnswer = [&answers](const QString&, const QString&) { ++answers; };
    kstest::runTask(ks::ssdpSearch(QStringLiteral("ssdp:all"), onAnswer, 90, nullptr, nowhere));
    EXPECT_EQ(answers, 0);
}
