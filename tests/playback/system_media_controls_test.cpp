// The player service in the desktop's media controls: MPRIS on a private session bus, read and
// driven by a D-Bus client of its own connection, over the real bridge.

#include "app/playback/system_media_controls.h"

#include "platform/linux/mpris_media_controls.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/mpris_client.h"
#include "tests/support/private_session_bus.h"

#include <QDBusObjectPath>

#include <stdexcept>

namespace kstest {
namespace {

using platform::MprisMediaControls;

class SystemMediaControlsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (!bus_.failure().isEmpty()) GTEST_SKIP() << bus_.failure().toStdString();
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("kstest-smc-player")));
        controls_ = std::make_unique<app::SystemMediaControls>(service());
        controls_->attachWindows([this] { return std::make_unique<MprisMediaControls>(*connection_); });
        ASSERT_NE(controls_->controls(), nullptr);
        client_ = std::make_unique<MprisClient>(bus_.address(), MprisMediaControls::serviceName);
    }
    void TearDown() override {
        client_.reset();
        controls_.reset();
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kstest-smc-player"));
        PlayerTest::TearDown();
    }

    QString shownTitle() { return client_->metadata().value(QStringLiteral("xesam:title")).toString(); }

    PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<app::SystemMediaControls> controls_;
    std::unique_ptr<MprisClient> client_;
};

TEST_F(SystemMediaControlsTest, StatusAndMetadataFollowTheService) {
    EXPECT_EQ(client_->playbackStatus(), QStringLiteral("Stopped")) << "nothing is shown before the service notifies";

    ks::Track withAlbumArtist = track("b");
    withAlbumArtist.albumArtist = QStringLiteral("The Band");
    run(service().playContext(combined_.get(), {track("a"), withAlbumArtist}, QStringLiteral("Album"), {}));
    run(service().play());
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Playing"); }));
    QVariantMap shown = client_->metadata();
    EXPECT_EQ(shown.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Track a"));
    EXPECT_EQ(shown.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Artist r1")});
    EXPECT_EQ(shown.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Album a1"));
    EXPECT_EQ(shown.value(QStringLiteral("xesam:albumArtist")).toStringList(), QStringList{QStringLiteral("Artist r1")})
        << "without an album artist the artist stands in";
    EXPECT_EQ(shown.value(QStringLiteral("mpris:length")).toLongLong(), 20'000'000);
    EXPECT_EQ(shown.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(),
              MprisMediaControls::trackPath(track("a").id));
    ASSERT_TRUE(runUntil([&] { return client_->property(QStringLiteral("Position")).toLongLong() > 0; }))
        << "the timeline follows the position";

    run(service().next());
    ASSERT_TRUE(runUntil([&] { return shownTitle() == QStringLiteral("Track b"); }));
    EXPECT_EQ(client_->metadata().value(QStringLiteral("xesam:albumArtist")).toStringList(),
              QStringList{QStringLiteral("The Band")});

    run(service().pause());
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Paused"); }));

    // An empty queue disables the controls; the next track shows again.
    run(service().clearQueue());
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Stopped"); }));
    EXPECT_FALSE(client_->metadata().contains(QStringLiteral("xesam:title")));
    run(service().playContext(combined_.get(), tracks({"c"}), QStringLiteral("Album"), {}));
    ASSERT_TRUE(runUntil([&] { return shownTitle() == QStringLiteral("Track c"); }));
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Playing"); }));
}

TEST_F(SystemMediaControlsTest, AClientMovesPlaysPausesAndSeeksTheService) {
    run(service().playContext(combined_.get(), tracks({"a", "b", "c"}), QStringLiteral("Album"), {}));
    run(service().play());
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Playing"); }));

    EXPECT_EQ(client_->call(QStringLiteral("Next")), QString());
    ASSERT_TRUE(settlesAt(1));
    ASSERT_TRUE(runUntil([&] { return shownTitle() == QStringLiteral("Track b"); }));

    EXPECT_EQ(client_->call(QStringLiteral("PlayPause")), QString());
    ASSERT_TRUE(runUntil([&] { return !service().player().playing(); }));
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Paused"); }));
    EXPECT_EQ(client_->call(QStringLiteral("PlayPause")), QString());
    ASSERT_TRUE(runUntil([&] { return service().playing(); }));
    // A client seeks once the player says it can.
    ASSERT_TRUE(runUntil([&] { return client_->property(QStringLiteral("CanSeek")).toBool(); }));

    const QDBusObjectPath shown = client_->metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    EXPECT_EQ(client_->call(QStringLiteral("SetPosition"), {QVariant::fromValue(shown), qlonglong(12'000'000)}), QString());
    ASSERT_TRUE(runUntil([&] { return service().positionNow() >= std::chrono::seconds(12); }));
    EXPECT_LT(service().positionNow(), std::chrono::seconds(14));
    ASSERT_TRUE(runUntil([&] { return !client_->seeks.isEmpty(); })) << "the client hears of the jump";
    EXPECT_GE(client_->seeks.last(), 12'000'000);

    // A device's stop pauses.
    EXPECT_EQ(client_->call(QStringLiteral("Stop")), QString());
    ASSERT_TRUE(runUntil([&] { return !service().player().playing(); }));
    EXPECT_EQ(currentId(), QStringLiteral("b"));
}

TEST(SystemMediaControlsFacility, AFacilityThatCannotBeMadeIsLoggedAndLeftOut) {
    LogCapture log;
    app::PlayerService service(std::make_unique<app::LocalPlayer>(QStringLiteral("smc-none")));
    app::SystemMediaControls controls(service);
    controls.attachWindows([]() -> std::unique_ptr<platform::MediaControls> {
        throw std::runtime_error("The session bus cannot be reached.");
    });
    EXPECT_EQ(controls.controls(), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("SMTC unavailable: The session bus cannot be reached.")));
    Q_EMIT service.changed(); // nothing to show it in
}

} // namespace
} // namespace kstest
