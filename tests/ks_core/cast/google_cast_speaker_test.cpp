#include "ks_core/cast/google_cast_speaker.h"

#include "ks_core/cast/cast_refused.h"
#include "tests/ks_core/cast/fake_cast_device.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kstest::FakeCastDevice;
using nlohmann::json;
namespace ns = ks::castchannel;

namespace {

ks::CastLoad loadOf(const QString& url, std::optional<QUrl> art = std::nullopt) {
    ks::CastLoad load;
    load.item.key = QStringLiteral("3");
    load.item.title = QStringLiteral("Song");
    load.item.artist = QStringLiteral("Band");
    load.item.album = QStringLiteral("Album");
    load.item.duration = 180'250ms;
    load.url = QUrl(url);
    load.contentType = QStringLiteral("audio/flac");
    load.artUrl = std::move(art);
    return load;
}

const QString song = QStringLiteral("http://10.0.0.5:41000/abc/3.flac");
const QString next = QStringLiteral("http://10.0.0.5:41000/abc/4.flac");

json media(const QString& contentId) { return {{"contentId", contentId.toStdString()}, {"duration", 180.25}}; }

// A device whose media receiver is not running until LAUNCH, and that answers the media commands.
void behave(FakeCastDevice& device, const ks::CastMessage& message) {
    const QString type = kstest::typeOf(message);
    const qint64 id = kstest::requestIdOf(message);
    const QString from = message.space == ns::media ? QStringLiteral("web-7") : ns::platform;
    const bool launched = !device.heardOfType(QStringLiteral("LAUNCH")).isEmpty();
    if (message.space == ns::receiver && type == QLatin1String("GET_STATUS")) {
        json status{{"volume", {{"level", 0.333}}}, {"applications", json::array()}};
        if (launched)
            status["applications"] = json::array({{{"appId", "CC1AD845"}, {"transportId", "web-7"}, {"sessionId", "s-1"}}});
        device.say(from, ns::receiver, {{"type", "RECEIVER_STATUS"}, {"status", status}, {"requestId", id}});
    } else if (type == QLatin1String("LAUNCH")) {
        device.say(from, ns::receiver,
                   {{"type", "RECEIVER_STATUS"},
                    {"status", {{"applications", json::array({{{"appId", "CC1AD845"}, {"transportId", "web-7"},
                                                              {"sessionId", "s-1"}}})}}},
                    {"requestId", 0}});
    } else if (type == QLatin1String("LOAD")) {
        const QString contentId = QString::fromStdString(message.payload["media"]["contentId"].get<std::string>());
        device.say(from, ns::media,
                   {{"type", "MEDIA_STATUS"},
                    {"status", json::array({{{"mediaSessionId", 5}, {"playerState", "BUFFERING"}, {"media", media(contentId)}}})},
                    {"requestId", id}});
    } else if (message.space == ns::media && type == QLatin1String("GET_STATUS")) {
        json entry{{"mediaSessionId", 5}, {"playerState", "PLAYING"}, {"currentTime", 12.5}};
        entry["items"] = json::array({{{"itemId", 8}, {"media", media(song)}}, {{"itemId", 9}, {"media", media(next)}}});
        device.say(from, ns::media, {{"type", "MEDIA_STATUS"}, {"status", json::array({entry})}, {"requestId", id}});
    } else if (id != 0) {
        device.say(from, message.space, {{"type", "OK"}, {"requestId", id}});
    }
}

} // namespace

TEST(CastFrames, TheConnectFrameByteForByte) {
    const QByteArray frame = ks::castFrame(ns::platform, ns::connection, nlohmann::ordered_json{{"type", "CONNECT"}});
    ASSERT_EQ(frame.size(), 92);
    QByteArray expected("\x00\x00\x00\x58\x08\x00\x12\x08", 8);
    expected += "sender-0";
    expected += QByteArray("\x1a\x0a", 2) + "receiver-0";
    expected += QByteArray("\x22\x28", 2) + "urn:x-cast:com.google.cast.tp.connection";
    expected += QByteArray("\x28\x00\x32\x12", 4) + R"({"type":"CONNECT"})";
    EXPECT_EQ(frame.toHex(), expected.toHex());

    const QByteArray big = ks::castFrame(ns::platform, ns::media, nlohmann::ordered_json{{"type", std::string(130, 'x')}});
    const qsizetype at = big.indexOf(QByteArray("\x28\x00\x32", 3)) + 2;
    const int length = 9 + 130 + 2; // {"type":" and the x's and "}
    EXPECT_EQ(static_cast<unsigned char>(big[at + 1]), (length & 0x7F) | 0x80);
    EXPECT_EQ(static_cast<unsigned char>(big[at + 2]), length >> 7);
    EXPECT_EQ(big.size() - (at + 3), length);
}

TEST(CastFrames, TheReaderJoinsSplitFramesAndKeepsAStartedOne) {
    const QByteArray one = FakeCastDevice::frame(QStringLiteral("receiver-0"), QStringLiteral("sender-0"), ns::heartbeat,
                                                 R"({"type":"PING"})");
    const QByteArray two = FakeCastDevice::frame(QStringLiteral("web-7"), QStringLiteral("sender-0"), ns::media,
                                                 R"({"type":"MEDIA_STATUS","status":[]})");
    const QByteArray notJson = FakeCastDevice::frame(QStringLiteral("x"), QStringLiteral("y"), ns::media, "[1,2]");
    ks::CastFrameReader reader;
    EXPECT_TRUE(reader.add(one.left(3)).isEmpty());
    EXPECT_TRUE(reader.add(one.mid(3, 20)).isEmpty());
    const QList<ks::CastMessage> first = reader.add(one.mid(23));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].source, QStringLiteral("receiver-0"));
    EXPECT_EQ(first[0].space, ns::heartbeat);
    EXPECT_EQ(first[0].payload, json({{"type", "PING"}}));

    const QList<ks::CastMessage> batch = reader.add(one + notJson + two + two.left(10));
    ASSERT_EQ(batch.size(), 2);
    EXPECT_EQ(batch[1].source, QStringLiteral("web-7"));
    EXPECT_EQ(reader.add(two.mid(10)).size(), 1);

    // A message whose field runs past its end is dropped; the next one is still read.
    QByteArray broken("\x00\x00\x00\x04\x12\x7f\x61\x62", 8);
    EXPECT_EQ(reader.add(broken + one).size(), 1);
}

TEST(CastFrames, ADeclaredLengthAbove64KiBIsRefusedAtOnce) {
    ks::CastFrameReader reader;
    EXPECT_TRUE(reader.add(QByteArray("\x00\x01\x00\x00", 4)).isEmpty()); // exactly 64 KiB: waits for it
    ks::CastFrameReader other;
    EXPECT_THROW(other.add(QByteArray("\x00\x01\x00\x01", 4)), ks::CastFrameTooLong);
}

class GoogleCastSpeakerTest : public testing::Test {
protected:
    FakeCastDevice device{behave};
    std::unique_ptr<ks::GoogleCastSpeaker> speaker =
        std::make_unique<ks::GoogleCastSpeaker>(QStringLiteral("127.0.0.1"), device.port(), QStringLiteral("Den"));

    void TearDown() override { speaker->close(); }
};

TEST_F(GoogleCastSpeakerTest, LaunchesTheReceiverLoadsPlaysLinesUpAndReads) {
    kstest::runTask(speaker->setTrack(loadOf(song, QUrl(QStringLiteral("http://10.0.0.5:41000/abc/3.jpg")))));
    ASSERT_EQ(device.connections(), 1);
    const QList<ks::CastMessage> connects = device.heardOfType(QStringLiteral("CONNECT"));
    ASSERT_EQ(connects.size(), 2); // to receiver-0, then to the media receiver's transport
    ASSERT_GE(device.heard.size(), 5);
    EXPECT_EQ(kstest::typeOf(device.heard[1]), QStringLiteral("GET_STATUS"));
    EXPECT_EQ(device.heard[2].payload, json({{"type", "LAUNCH"}, {"appId", "CC1AD845"}, {"requestId", 2}}));
    const QList<ks::CastMessage> loads = device.heardOfType(QStringLiteral("LOAD"));
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(loads[0].payload.dump(),
              R"({"autoplay":false,"currentTime":0,"media":{"contentId":"http://10.0.0.5:41000/abc/3.flac",)"
              R"("contentType":"audio/flac","duration":180.25,"metadata":{"albumName":"Album","artist":"Band",)"
              R"("images":[{"url":"http://10.0.0.5:41000/abc/3.jpg"}],"metadataType":3,"title":"Song"},)"
              R"("streamType":"BUFFERED"},"requestId":3,"type":"LOAD"})");

    kstest::runTask(speaker->seek(61'500ms));
    kstest::runTask(speaker->play());
    const QList<ks::CastMessage> seeks = device.heardOfType(QStringLiteral("SEEK"));
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_EQ(seeks[0].payload["currentTime"], 61.5);
    EXPECT_EQ(seeks[0].payload["mediaSessionId"], 5);
    EXPECT_EQ(device.heardOfType(QStringLiteral("PLAY")).size(), 1);

    kstest::runTask(speaker->setNext(loadOf(next)));
    const QList<ks::CastMessage> inserts = device.heardOfType(QStringLiteral("QUEUE_INSERT"));
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts[0].payload["items"][0]["preloadTime"], 10);
    EXPECT_EQ(inserts[0].payload["items"][0]["autoplay"], true);
    kstest::runTask(speaker->setNext(std::nullopt));
    const QList<ks::CastMessage> removes = device.heardOfType(QStringLiteral("QUEUE_REMOVE"));
    ASSERT_EQ(removes.size(), 1);
    EXPECT_EQ(removes[0].payload["itemIds"], json::array({9}));

    const ks::CastReading reading = kstest::runTask(speaker->read());
    EXPECT_EQ(reading, (ks::CastReading{ks::CastState::playing, 12'500ms, 180'250ms, song}));

    EXPECT_EQ(kstest::runTask(speaker->volume()), 33);
    kstest::runTask(speaker->setVolume(50));
    kstest::runTask(speaker->setVolume(150));
    const QList<ks::CastMessage> volumes = device.heardOfType(QStringLiteral("SET_VOLUME"));
    ASSERT_EQ(volumes.size(), 2);
    EXPECT_EQ(volumes[0].payload["volume"]["level"], 0.5);
    EXPECT_EQ(volumes[1].payload["volume"]["level"], 1.0);

    kstest::runTask(speaker->stop());
    kstest::runTask(speaker->release());
    const QList<ks::CastMessage> stops = device.heardOfType(QStringLiteral("STOP"));
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops[0].space, ns::media);
    EXPECT_EQ(stops[1].payload["sessionId"], "s-1");
    EXPECT_EQ(device.heardOfType(QStringLiteral("LAUNCH")).size(), 1);
}

TEST_F(GoogleCastSpeakerTest, APingIsAnsweredToItsSourceAndTheHeartbeatRuns) {
    EXPECT_EQ(kstest::runTask(speaker->volume()), 33);
    device.say(QStringLiteral("receiver-7"), ns::heartbeat, {{"type", "PING"}});
    ASSERT_TRUE(kstest::runUntil([&] { return !device.heardOfType(QStringLiteral("PONG")).isEmpty(); }));
    const ks::CastMessage pong = device.heardOfType(QStringLiteral("PONG")).at(0);
    EXPECT_EQ(pong.space, ns::heartbeat);
    EXPECT_EQ(pong.payload, json({{"type", "PONG"}}));
    EXPECT_TRUE(kstest::runUntil([&] { return !device.heardOfType(QStringLiteral("PING")).isEmpty(); }, 8s));
}

TEST_F(GoogleCastSpeakerTest, RefusalsAndCommandsWithNothingLoaded) {
    EXPECT_EQ(kstest::failureOf(speaker->play()), QStringLiteral("PLAY: nothing loaded"));
    EXPECT_EQ(kstest::failureOf(speaker->setNext(loadOf(next))), QStringLiteral("Nothing loaded to follow"));
    kstest::runTask(speaker->stop()); // nothing is sent
    EXPECT_TRUE(device.heardOfType(QStringLiteral("STOP")).isEmpty());

    device.script = [](FakeCastDevice& device, const ks::CastMessage& message) {
        if (kstest::typeOf(message) == QLatin1String("LOAD"))
            device.say(QStringLiteral("web-7"), ns::media,
                       {{"type", "LOAD_FAILED"}, {"reason", "UNSUPPORTED"}, {"requestId", kstest::requestIdOf(message)}});
        else
            behave(device, message);
    };
    try {
        kstest::runTask(speaker->setTrack(loadOf(song)));
        ADD_FAILURE() << "the load was not refused";
    } catch (const ks::CastRefused& refused) {
        EXPECT_EQ(refused.message(), QStringLiteral("LOAD_FAILED: UNSUPPORTED"));
    }
}

TEST_F(GoogleCastSpeakerTest, OnlyTheFileHostsOwnAddressesReachTheDevice) {
    for (const QString& url : {QStringLiteral("http://server:8096/Audio/1/stream?api_key=secret"),
                               QStringLiteral("http://user:pass@server/1.flac")}) {
        EXPECT_FALSE(kstest::failureOf(speaker->setTrack(loadOf(url))).isEmpty()) << url.toStdString();
    }
    EXPECT_FALSE(kstest::failureOf(speaker->setTrack(loadOf(song, QUrl(QStringLiteral("http://s/art?token=1"))))).isEmpty());
    EXPECT_TRUE(device.heardOfType(QStringLiteral("LOAD")).isEmpty());
}

TEST_F(GoogleCastSpeakerTest, AnotherSenderTakingTheDeviceReadsAsCastOther) {
    kstest::runTask(speaker->setTrack(loadOf(song)));
    EXPECT_EQ(kstest::runTask(speaker->read()).uri, song);
    device.say(QStringLiteral("web-7"), ns::connection, {{"type", "CLOSE"}});
    kstest::runUntil([] { return false; }, 300ms);
    const qsizetype heardBefore = device.heard.size();
    EXPECT_EQ(kstest::runTask(speaker->read()), (ks::CastReading{ks::CastState::playing, 0ms, 0ms, QStringLiteral("cast:other")}));
    kstest::runUntil([] { return false; }, 100ms);
    EXPECT_EQ(device.heard.size(), heardBefore);
}

TEST_F(GoogleCastSpeakerTest, AReceiverStatusOfAnotherAppLosesTheReceiver) {
    kstest::runTask(speaker->setTrack(loadOf(song)));
    device.say(ns::platform, ns::receiver,
               {{"type", "RECEIVER_STATUS"},
                {"status", {{"applications", json::array({{{"appId", "OTHER"}, {"transportId", "web-9"}}})}}},
                {"requestId", 0}});
    kstest::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(kstest::runTask(speaker->read()).uri, QStringLiteral("cast:other"));
}

TEST_F(GoogleCastSpeakerTest, SplitFramesFromTheDeviceAreJoined) {
    device.script = [](FakeCastDevice& device, const ks::CastMessage& message) {
        if (message.space == ns::receiver && kstest::typeOf(message) == QLatin1String("GET_STATUS")) {
            const json payload{{"type", "RECEIVER_STATUS"},
                               {"status", {{"volume", {{"level", 0.72}}}}},
                               {"requestId", kstest::requestIdOf(message)}};
            const QByteArray frame = FakeCastDevice::frame(ns::platform, QStringLiteral("sender-0"), ns::receiver,
                                                           QByteArray::fromStdString(payload.dump()));
            device.sayInTwo(frame, 30);
        }
    };
    EXPECT_EQ(kstest::runTask(speaker->volume()), 72);
}

TEST_F(GoogleCastSpeakerTest, ADroppedConnectionFailsWaitingAndLaterRequests) {
    device.script = [](FakeCastDevice& device, const ks::CastMessage& message) {
        if (kstest::typeOf(message) == QLatin1String("GET_STATUS")) device.hangUp();
    };
    EXPECT_EQ(kstest::failureOf(speaker->volume()), QStringLiteral("The device went away"));
    EXPECT_EQ(kstest::failureOf(speaker->setVolume(20)), QStringLiteral("The device went away"));
    EXPECT_EQ(device.connections(), 1); // no new connection is made
}

TEST_F(GoogleCastSpeakerTest, AnOversizedMessageDropsTheConnection) {
    device.script = [](FakeCastDevice& device, const ks::CastMessage& message) {
        if (kstest::typeOf(message) == QLatin1String("GET_STATUS")) device.sayRaw(QByteArray("\x00\x10\x00\x00", 4));
    };
    EXPECT_EQ(kstest::failureOf(speaker->volume()), QStringLiteral("The device went away"));
    EXPECT_TRUE(kstest::runUntil([&] { return !device.connected(); }));
}

TEST(GoogleCastSpeakerTimes, AnUnansweredRequestFailsAfterTenSeconds) {
    FakeCastDevice silent;
    kstest::FakeClock clock;
    const quint16 port = silent.port();
    ks::GoogleCastSpeaker speaker(QStringLiteral("Den"), [port] { return ks::connectCastWire(QStringLiteral("127.0.0.1"), port); },
                                  clock);
    QCoro::Task<int> asking = speaker.volume();
    ASSERT_TRUE(kstest::runUntil([&] { return !silent.heardOfType(QStringLiteral("GET_STATUS")).isEmpty(); }));
    clock.advance(ks::GoogleCastSpeaker::answerLimitMs - 1);
    kstest::runUntil([] { return false; }, 50ms);
    clock.advance(1);
    EXPECT_EQ(kstest::failureOf(std::move(asking)), QStringLiteral("GET_STATUS: no answer"));
    // The heartbeat went out on the clock meanwhile.
    EXPECT_TRUE(kstest::runUntil([&] { return silent.heardOfType(QStringLiteral("PING")).size() == 2; }));
    speaker.close();
}

TEST(GoogleCastSpeakerTimes, ADeviceThatRefusesTheConnectionFailsEveryOperation) {
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    ks::GoogleCastSpeaker speaker(QStringLiteral("127.0.0.1"), port, QStringLiteral("Den"));
    const QString first = kstest::failureOf(speaker.volume());
    EXPECT_TRUE(first.startsWith(QStringLiteral("Could not connect to the speaker at 127.0.0.1:"))) << first.toStdString();
    EXPECT_EQ(kstest::failureOf(speaker.play()), QStringLiteral("PLAY: nothing loaded"));
    EXPECT_EQ(kstest::failureOf(speaker.read()), first);
}
