// The MPRIS player on a private session bus, read and driven by real D-Bus clients: QtDBus on a
// connection of its own, and gdbus as a separate process.

#include "platform/linux/mpris_media_controls.h"

#include "tests/support/mpris_client.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <memory>
#include <vector>

namespace {

using platform::MediaControls;
using platform::MprisMediaControls;
using kstest::runUntil;

// Both ends of the bus live in one fixture. A test drives controls_ and checks what client_ reads,
// or calls through client_ and checks the signals collected in pressed_ and requested_.
class MprisTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed ASSERT here keeps the test body from running, but gtest still calls
        // TearDown, which therefore has to cope with pointers that were never filled.
        if (!bus_.failure().isEmpty()) GTEST_SKIP() << bus_.failure().toStdString();
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("kstest-mpris-player")));
        ASSERT_TRUE(connection_->isConnected());
        controls_ = std::make_unique<MprisMediaControls>(*connection_);
        QObject::connect(controls_.get(), &MediaControls::pressed, [this](MediaControls::Button button) {
            pressed_.append(button);
        });
        QObject::connect(controls_.get(), &MediaControls::positionRequested,
                         [this](qint64 ms) { requested_.append(ms); });
        client_ = std::make_unique<kstest::MprisClient>(bus_.address(), MprisMediaControls::serviceName);
        ASSERT_TRUE(client_->connected());
    }
    // The users of the connection go before the connection itself. QDBusConnection is only a
    // handle: Qt keeps the named connection until disconnectFromBus, and without that call the
    // next test's connectToBus would get this one back, still tied to the old bus. The name must
    // match the one in SetUp.
    void TearDown() override {
        client_.reset();
        controls_.reset();
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kstest-mpris-player"));
    }

    static MediaControls::Metadata song() {
        MediaControls::Metadata m;
        m.trackId = QStringLiteral("s1~track/7");
        m.title = QStringLiteral("Blue Hour");
        m.artist = QStringLiteral("Ana Lind");
        m.album = QStringLiteral("Tides");
        m.albumArtist = QStringLiteral("Various");
        m.artUrl = QStringLiteral("file:///tmp/art/7.jpg");
        m.lengthMs = 200'000;
        return m;
    }
    // All values are milliseconds. The position is the third one, between two spans of the whole
    // track: at(30'000) gives {0, 200'000, 30'000, 0, 200'000}.
    static MediaControls::Timeline at(qint64 ms, qint64 length = 200'000) { return {0, length, ms, 0, length}; }

    // Leaves the player enabled and playing at 30 s of 200 s. It sends several PropertiesChanged
    // signals and, as the track starts from its middle, one Seeked; a test that counts signals has
    // to wait for these before it clears its lists.
    void show() {
        controls_->setEnabled(true);
        controls_->setMetadata(song());
        controls_->setTimeline(at(30'000));
        controls_->setPlaying(true);
    }

    // Declared first so that it is destroyed last, after everything that talks over it.
    kstest::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<MprisMediaControls> controls_;
    std::unique_ptr<kstest::MprisClient> client_;
    QList<MediaControls::Button> pressed_;
    QList<qint64> requested_;
};

TEST_F(MprisTest, ThePlayerShowsWhatPlaysAndTellsEachChange) {
    EXPECT_EQ(controls_->busName(), MprisMediaControls::serviceName);
    EXPECT_EQ(client_->property(QStringLiteral("Identity"), QStringLiteral("org.mpris.MediaPlayer2")).toString(),
              QStringLiteral("Kestrand"));
    EXPECT_EQ(client_->playbackStatus(), QStringLiteral("Stopped")) << "disabled at first";
    EXPECT_FALSE(client_->property(QStringLiteral("CanGoNext")).toBool());

    show();
    // Signals arrive through the event loop, later than the setters return. Waiting for those of
    // show() also keeps a late one from landing in changes[0] after the clear() below, where the
    // pause is expected.
    ASSERT_TRUE(runUntil([&] { return client_->changes.size() >= 3; }));
    EXPECT_EQ(client_->playbackStatus(), QStringLiteral("Playing"));
    const QVariantMap shown = client_->metadata();
    // The id travels as a D-Bus object path, whose elements may hold only letters, digits and
    // underscores, so s1~track/7 cannot be sent as it is and is compared through trackPath.
    EXPECT_EQ(shown.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(),
              MprisMediaControls::trackPath(QStringLiteral("s1~track/7")));
    EXPECT_EQ(shown.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Blue Hour"));
    // The artists are a list on the bus, so the single name of the metadata comes out as a list of
    // one; the album artist does the same.
    EXPECT_EQ(shown.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Ana Lind")});
    EXPECT_EQ(shown.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Tides"));
    EXPECT_EQ(shown.value(QStringLiteral("xesam:albumArtist")).toStringList(), QStringList{QStringLiteral("Various")});
    // MPRIS counts in microseconds and the player in milliseconds: 200'000 ms become 200'000'000,
    // and the position of 30'000 ms below becomes 30'000'000.
    EXPECT_EQ(shown.value(QStringLiteral("mpris:length")).toLongLong(), 200'000'000);
    EXPECT_EQ(shown.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("file:///tmp/art/7.jpg"));
    EXPECT_EQ(client_->property(QStringLiteral("Position")).toLongLong(), 30'000'000);
    EXPECT_TRUE(client_->property(QStringLiteral("CanSeek")).toBool());

    // The changes arrive as PropertiesChanged of the Player interface.
    client_->changes.clear();
    controls_->setPlaying(false);
    MediaControls::Metadata next = song();
    next.trackId = QStringLiteral("s1~track/8");
    next.title = QStringLiteral("Low Sun");
    controls_->setMetadata(next);
    ASSERT_TRUE(runUntil([&] { return client_->changes.size() >= 2; }));
    // Each setter sends a change of its own, in the order of the calls, so the pause is at 0 and
    // the new track at 1. With a track still shown the status is Paused, not Stopped.
    EXPECT_EQ(client_->changes[0].value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    EXPECT_EQ(client_->changes[1]
                  .value(QStringLiteral("Metadata"))
                  .toMap()
                  .value(QStringLiteral("xesam:title"))
                  .toString(),
              QStringLiteral("Low Sun"));

    // Disabling takes the track off the bus as well: the status falls back to Stopped and the
    // title is gone from the metadata, although the player never cleared it.
    controls_->setEnabled(false);
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Stopped"); }));
    EXPECT_FALSE(client_->metadata().contains(QStringLiteral("xesam:title")));
}

TEST_F(MprisTest, OnlyALocalCoverIsToldToTheBus) {
    // Every program on the session bus reads the metadata; a server's picture address carries
    // the login or the token in its query.
    const struct {
        const char* art;
        bool told;
    } cases[] = {
        {"file:///home/me/.cache/covers/cover-1.jpg", true},
        {"http://127.0.0.1:9/photo/:/transcode?url=%2Flibrary%2F7&X-Plex-Token=secret", false},
        {"https://127.0.0.1:9/rest/getCoverArt?id=7&u=me&t=0123abcd&s=salt", false},
        {"fake:/image/7", false},
        {"/home/me/cover.jpg", false},
        {"", false},
    };
    controls_->setEnabled(true);
    int shownTrack = 0;
    for (const auto& c : cases) {
        MediaControls::Metadata m = song();
        // A new id for each case, t1, t2 and so on, lets the check of the track id prove that the
        // metadata read belongs to this case and not to the one before.
        m.trackId = QStringLiteral("t%1").arg(++shownTrack);
        m.artUrl = QString::fromLatin1(c.art);
        controls_->setMetadata(m);
        const QVariantMap shown = client_->metadata();
        ASSERT_EQ(shown.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(), MprisMediaControls::trackPath(m.trackId));
        // A withheld picture means that the key is missing altogether, not that it is empty. As
        // the first case does show a cover, the second also proves that an old picture is not
        // carried over to the next track.
        if (c.told)
            EXPECT_EQ(shown.value(QStringLiteral("mpris:artUrl")).toString(), QString::fromLatin1(c.art));
        else
            EXPECT_FALSE(shown.contains(QStringLiteral("mpris:artUrl"))) << c.art;
    }
}

TEST_F(MprisTest, MethodsOfAClientBecomePressesAndPositions) {
    show();
    // The calls only raise signals; what is shown changes when the player says so. That is why
    // PlayPause, coming after Pause and Stop, still asks for a pause: setPlaying(true) from show()
    // holds until setPlaying(false) below.
    for (const char* method : {"Next", "Previous", "Play", "Pause", "Stop", "PlayPause"})
        EXPECT_EQ(client_->call(QString::fromLatin1(method)), QString()) << method;
    controls_->setPlaying(false);
    EXPECT_EQ(client_->call(QStringLiteral("PlayPause")), QString());
    using B = MediaControls::Button;
    EXPECT_EQ(pressed_, (QList<B>{B::next, B::previous, B::play, B::pause, B::stop, B::pause, B::play}))
        << "PlayPause pauses what plays and plays what is paused";

    const QDBusObjectPath shown = MprisMediaControls::trackPath(song().trackId);
    // A client may act on a track that has just been replaced. Its SetPosition names the old track
    // and must not move the new one.
    const QDBusObjectPath stale = MprisMediaControls::trackPath(QStringLiteral("s1~track/6"));
    struct Case {
        const char* name;
        QString method;
        QVariantList arguments;
        // In milliseconds, as the player is asked, while the arguments are in microseconds as the
        // bus carries them. An empty list means that no position may be asked for.
        QList<qint64> requested;
        bool next;
    };
    // Each case starts at 30 s. SetPosition is absolute and is ignored past the end: 250 s of 200
    // s. Seek is relative: 30 + 10 gives 40 s, 30 - 60 gives -30 and is held at 0, and 30 + 500
    // lies past the end and becomes a press of next. The qlonglong casts matter, since a plain int
    // would go out as a 32-bit D-Bus value.
    const QList<Case> cases{
        {"a place in the shown track", QStringLiteral("SetPosition"),
         {QVariant::fromValue(shown), qlonglong(95'000'000)}, {95'000}, false},
        {"a stale track id", QStringLiteral("SetPosition"), {QVariant::fromValue(stale), qlonglong(5'000'000)}, {}, false},
        {"a place past the end", QStringLiteral("SetPosition"),
         {QVariant::fromValue(shown), qlonglong(250'000'000)}, {}, false},
        {"ahead by 10 s", QStringLiteral("Seek"), {qlonglong(10'000'000)}, {40'000}, false},
        {"back past the start", QStringLiteral("Seek"), {qlonglong(-60'000'000)}, {0}, false},
        {"ahead past the end", QStringLiteral("Seek"), {qlonglong(500'000'000)}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requested_.clear();
        pressed_.clear();
        // Seek counts from the position last told, so every case has to be put back to 30 s, or
        // its result would depend on the case before.
        controls_->setTimeline(at(30'000));
        EXPECT_EQ(client_->call(c.method, c.arguments), QString());
        // As vectors: Qt 6.4 compares two empty lists of numbers with a null pointer.
        EXPECT_EQ(std::vector<qint64>(requested_.begin(), requested_.end()),
                  std::vector<qint64>(c.requested.begin(), c.requested.end()));
        EXPECT_EQ(pressed_.contains(B::next), c.next);
    }

    // Nothing reaches the player while the controls are disabled.
    controls_->setEnabled(false);
    // The call is still answered as it was while enabled; only the press is missing.
    pressed_.clear();
    EXPECT_EQ(client_->call(QStringLiteral("Next")), QString());
    EXPECT_TRUE(pressed_.isEmpty());
}

TEST_F(MprisTest, TheVolumeIsShownAndAClientAsksForAnother) {
    QList<double> asked;
    QObject::connect(controls_.get(), &MediaControls::volumeRequested, [&](double volume) { asked.append(volume); });
    EXPECT_EQ(client_->property(QStringLiteral("Volume")).toDouble(), 1.0);

    // Shown, and told of, whether or not a track is.
    controls_->setVolume(0.25);
    ASSERT_TRUE(runUntil([&] { return !client_->changes.isEmpty(); }));
    // The whole map is compared: a change of the volume carries nothing else, and it is sent
    // although the controls have not been enabled yet.
    EXPECT_EQ(client_->changes.last(), (QVariantMap{{QStringLiteral("Volume"), 0.25}}));
    EXPECT_EQ(client_->property(QStringLiteral("Volume")).toDouble(), 0.25);
    client_->changes.clear();
    // Telling the same volume again must send nothing. Signals of one connection arrive in order,
    // so once the later ones from show() are here, a repeated Volume would be among them too.
    controls_->setVolume(0.25);
    show();
    ASSERT_TRUE(runUntil([&] { return client_->changes.size() >= 3; }));
    for (const QVariantMap& change : client_->changes) EXPECT_FALSE(change.contains(QStringLiteral("Volume")));

    // A client's volume goes to the player, within 0 to 1; the shown one changes only when the
    // player tells it.
    const struct {
        double set;
        double asked;
    } cases[] = {{0.6, 0.6}, {0.0, 0.0}, {-0.5, 0.0}, {1.0, 1.0}, {1.8, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        asked.clear();
        EXPECT_EQ(client_->setProperty(QStringLiteral("Volume"), c.set), QString());
        // Exactly one request for each set, held to the range: -0.5 asks for 0.0 and 1.8 asks for
        // 1.0.
        EXPECT_EQ(std::vector<double>(asked.begin(), asked.end()), std::vector<double>{c.asked});
    }
    // Five requests later the bus still shows 0.25, because the player never answered them with
    // setVolume.
    EXPECT_EQ(client_->property(QStringLiteral("Volume")).toDouble(), 0.25);
}

// A book played faster tells its rate; positions that move at that rate are no seek.
TEST_F(MprisTest, TheRateIsShownAndPositionsMovingAtItAreNoSeek) {
    show();
    // The Seeked that show() causes has to be in before the lists are cleared, or it would be
    // taken for a wrong seek further down.
    ASSERT_TRUE(runUntil([&] { return !client_->seeks.isEmpty(); }));
    EXPECT_EQ(client_->property(QStringLiteral("Rate")).toDouble(), 1.0);
    client_->changes.clear();
    client_->seeks.clear();
    controls_->setRate(3.0);
    ASSERT_TRUE(runUntil([&] { return !client_->changes.isEmpty(); }));
    EXPECT_EQ(client_->changes.last().value(QStringLiteral("Rate")).toDouble(), 3.0);
    EXPECT_EQ(client_->property(QStringLiteral("Rate")).toDouble(), 3.0);
    // The range told has to include the current rate, so the maximum grows to at least 3 and
    // shrinks to 1 again once the normal rate is back.
    EXPECT_LE(client_->property(QStringLiteral("MinimumRate")).toDouble(), 1.0);
    EXPECT_GE(client_->property(QStringLiteral("MaximumRate")).toDouble(), 3.0);

    controls_->setTimeline(at(30'000));
    // One second at rate 3 moves the book from 30'000 to 30'000 + 3 × 1000 = 33'000 ms. Reckoned
    // at rate 1 the expected place would be 31'000, and the 2 s between them would look like a
    // jump.
    QThread::msleep(1000);
    controls_->setTimeline(at(33'000));
    // The condition is never true: this only runs the event loop for 100 ms so that an unwanted
    // Seeked has time to arrive.
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(client_->seeks.isEmpty()) << "three seconds of the book in one of the clock";

    // Back at the normal rate: the rates told are 1 again.
    controls_->setRate(1.0);
    EXPECT_EQ(client_->property(QStringLiteral("Rate")).toDouble(), 1.0);
    EXPECT_EQ(client_->property(QStringLiteral("MaximumRate")).toDouble(), 1.0);
}

TEST_F(MprisTest, AJumpOfThePositionIsToldAsSeeked) {
    show();
    // A track shown from its middle tells where it is.
    ASSERT_TRUE(runUntil([&] { return !client_->seeks.isEmpty(); }));
    EXPECT_EQ(client_->seeks, QList<qlonglong>{30'000'000});
    client_->seeks.clear();
    // A step of 100 ms is taken as progress, the one to 95 s as a jump. Had the small step been
    // told, it would stand before 95'000'000 in the list.
    controls_->setTimeline(at(30'100));
    controls_->setTimeline(at(95'000));
    ASSERT_TRUE(runUntil([&] { return !client_->seeks.isEmpty(); }));
    EXPECT_EQ(client_->seeks, QList<qlonglong>{95'000'000}) << "steady progress is no seek";
    // A new track starts at its own beginning: no seek either.
    MediaControls::Metadata next = song();
    next.trackId = QStringLiteral("s1~track/8");
    // The new track is told before its position. For the old track, going from 95 s to 0 would be
    // a jump.
    controls_->setMetadata(next);
    controls_->setTimeline(at(0));
    QThread::msleep(50);
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    // The one left is the jump to 95 s from above.
    EXPECT_EQ(client_->seeks.size(), 1);
}

TEST_F(MprisTest, AnotherProcessReadsThePlayerWithGdbus) {
    const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    if (gdbus.isEmpty()) GTEST_SKIP() << "gdbus is not installed";
    show();
    QProcess process;
    // The environment leads --session to the private bus; without it gdbus would look for the
    // session bus of whoever runs the tests.
    process.setProcessEnvironment(bus_.environment());
    process.start(gdbus, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                          MprisMediaControls::serviceName, QStringLiteral("--object-path"), MprisMediaControls::objectPath,
                          QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                          MprisMediaControls::playerInterface, QStringLiteral("Metadata")});
    // The player that has to answer gdbus lives on this thread, so the wait must keep the event
    // loop running. A blocking waitForFinished would leave the call unanswered.
    ASSERT_TRUE(runUntil([&] { return process.state() == QProcess::NotRunning; }));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("'xesam:title': <'Blue Hour'>"))) << out.toStdString();
    // gdbus prints the type along with the value, so this also shows that the length is sent as a
    // 64-bit integer.
    EXPECT_TRUE(out.contains(QStringLiteral("'mpris:length': <int64 200000000>"))) << out.toStdString();

    // gdbus drives it too.
    process.start(gdbus, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                          MprisMediaControls::serviceName, QStringLiteral("--object-path"), MprisMediaControls::objectPath,
                          QStringLiteral("--method"), QStringLiteral("org.mpris.MediaPlayer2.Player.Next")});
    ASSERT_TRUE(runUntil([&] { return process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(pressed_, QList<MediaControls::Button>{MediaControls::Button::next});
}

TEST_F(MprisTest, ASecondInstanceTakesANameOfItsOwn) {
    // The fixture's controls_ already own the plain service name. The second player needs a
    // connection of its own, as a bus name and an object path belong to a connection.
    QDBusConnection other = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("kstest-mpris-second"));
    {
        // The block ends the second player before its connection is dropped by name. In a process
        // with the id 4321 its name would end in .instance4321.
        MprisMediaControls second(other);
        EXPECT_EQ(second.busName(),
                  MprisMediaControls::serviceName + QStringLiteral(".instance") +
                      QString::number(QCoreApplication::applicationPid()));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("kstest-mpris-second"));
}

} // namespace
