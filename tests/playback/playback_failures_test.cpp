// Tracks that cannot be opened, over the real bridge: broken files in a folder, and a server on
// 127.0.0.1 that stops answering and comes back. Retries are timed by a fake clock; the probes
// are the real ones.

#include "app/playback/playback_failures.h"

#include "app/playback/source_probe.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/test_http_server.h"

#include <QCoreApplication>
#include <QFile>

namespace kstest {
namespace {

using namespace std::chrono_literals;

// Delivers queued events, in several rounds because handling one can post another. It does not
// wait for real time to pass, so work still running elsewhere may not be done afterwards.
void spinEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A server source whose tracks stream from the test server.
class HttpSource final : public FakeBackend {
public:
    // The name given here is the one that the messages show, and the id is the one that the
    // unreachable callback reports.
    explicit HttpSource(TestHttpServer& server)
        : FakeBackend(QStringLiteral("server:1"), QStringLiteral("Home server")), server_(server) {}
    // Quality and codec are ignored. The test server answers anything under /stream/ with the same
    // audio, so the id just makes the address.
    QUrl streamUri(const ks::Track& track, ks::StreamQuality, std::optional<ks::StreamCodec>) const override {
        return server_.url(QStringLiteral("/stream/") + track.id);
    }

private:
    TestHttpServer& server_;
};

class PlaybackFailuresTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        clock_ = &fake_;
        // The handler reads tone_ when a request arrives, not now. It is still empty at this point
        // and is filled by the first serverTrack().
        http_.routeUnder("GET", QStringLiteral("/stream/"), [this](const TestHttpServer::Request&) {
            TestHttpServer::Reply reply;
            reply.contentType = "audio/wav";
            reply.body = tone_;
            return reply;
        });
        server_.libraryList = {ks::Library{QStringLiteral("L2"), QStringLiteral("Server music")}};
        // The tag "s1" joins three things: this source, the ids made by serverTrack(), and the
        // offline and signed-out settings used further down.
        combined_->setSources(&source_, {{QStringLiteral("s1"), &server_}});
        combined_->setOnUnreachable([this](ks::MusicBackend* source) { unreachable_.append(source->sourceId()); });
        makeFailures();
    }
    void TearDown() override {
        // The failures object works on the service, so it has to go before the base fixture takes
        // that down.
        failures_.reset();
        PlayerTest::TearDown();
    }

    // Tests call this again to start with an object that remembers no earlier message or hold. The
    // lists are emptied after attach(), so anything said or probed while attaching is not counted.
    void makeFailures() {
        failures_ = std::make_unique<app::PlaybackFailures>(service(), fake_);
        // The fake time is noted when a probe starts, and the counter goes up when its answer is
        // in. Between the two a real connection attempt runs, which the fake clock does not
        // govern.
        failures_->setProbe([this](QUrl address) -> QCoro::Task<bool> {
            probes_.append(fake_.nowMs());
            const bool answers = co_await app::sourceAnswers(address, 4s);
            ++probed_;
            co_return answers;
        });
        QObject::connect(failures_.get(), &app::PlaybackFailures::message, [this](const QString& text) { messages_.append(text); });
        failures_->attach();
        messages_.clear();
        probes_.clear();
        probed_ = 0;
    }

    ks::Track serverTrack(const QString& raw) {
        ks::Track t = track(raw);
        t.id = app::CombinedBackend::tag(QStringLiteral("s1"), raw);
        QFile file(t.mediaKey);
        // The first server track lends its file's bytes to the test server. Later ones find tone_
        // filled and leave it, so the server's tracks share the same sound.
        if (tone_.isEmpty() && file.open(QIODevice::ReadOnly)) tone_ = file.readAll();
        return t;
    }
    // A folder track whose file is there but holds no audio.
    ks::Track brokenTrack(const QString& raw) {
        ks::Track t = track(raw);
        QFile file(t.mediaKey);
        // The file keeps its name and gets 14 * 400 = 5600 bytes of text. Opening it finds a file,
        // and the failure comes from what is in it.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(QByteArray("no audio here ").repeated(400));
        return t;
    }

    // Plays the tracks from the start with playback asked for before they load.
    void playAll(QList<ks::Track> list) {
        run(service().play());
        run(service().playContext(combined_.get(), std::move(list), QStringLiteral("Album"), {}));
    }
    // Waits until no failure is being handled and the player has had 300 ms to say more.
    bool settled() {
        // Handling one failure can lead to the next, so a single quiet moment is not enough. A
        // round waits for handling to end, lets 300 ms of real time pass and looks again; after
        // twenty rounds without rest it gives up.
        for (int round = 0; round < 20; ++round) {
            if (!runUntil([&] { return !failures_->handling(); })) return false;
            // The condition is never true, so this waits the full 300 ms while events are still
            // delivered.
            runUntil([] { return false; }, 300ms);
            if (!failures_->handling()) return true;
        }
        return false;
    }

    FakeClock fake_;
    TestHttpServer http_;
    // Holds a reference to http_, which therefore has to be declared before it.
    HttpSource server_{http_};
    QByteArray tone_;
    std::unique_ptr<app::PlaybackFailures> failures_;
    QStringList messages_;
    QStringList unreachable_;
    QList<qint64> probes_;
    int probed_ = 0;
};

TEST_F(PlaybackFailuresTest, TheTextsOfTheMessagesAndVolumes) {
    EXPECT_EQ(app::PlaybackFailures::messageFor(QStringLiteral("Blue")), QStringLiteral("Could not open \u201CBlue\u201D."));
    // Without a title the message speaks of the rest of the queue instead of one track.
    EXPECT_EQ(app::PlaybackFailures::messageFor(std::nullopt), QStringLiteral("Could not open the rest of the queue."));
    // The trailing backslash is dropped for a bare drive, so "D:\" gives "D:" and the letter keeps
    // its case. Shares, mount paths and folders on a drive stay as they are.
    const QList<std::pair<QString, QString>> volumes{{"D:", "D:"}, {"D:\\", "D:"}, {"e:\\", "e:"},
                                                     {"\\\\nas\\music", "\\\\nas\\music"}, {"/media/ana/E", "/media/ana/E"},
                                                     {"D:\\music", "D:\\music"}};
    for (const auto& [root, name] : volumes) EXPECT_EQ(app::PlaybackFailures::volumeName(root), name) << root.toStdString();
}

TEST_F(PlaybackFailuresTest, AServerThatGoesAwayHoldsTheQueueAndIsProbedUntilItIsBack) {
    // The server is gone before the first track is opened, so the queue meets the failure right at
    // its start.
    http_.goAway();
    playAll({serverTrack("x"), serverTrack("y")});
    ASSERT_TRUE(runUntil([&] { return failures_->holding(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Can\u2019t reach Home server.")});
    EXPECT_EQ(unreachable_, QStringList{QStringLiteral("server:1")});
    EXPECT_EQ(currentId(), QStringLiteral("x"));
    // The queue is held, not skipped: the first track stays current, at position 0, although
    // another one follows.
    EXPECT_FALSE(service().player().playing());
    EXPECT_EQ(service().positionNow(), 0us);
    // The failure asks at once; so does the held entry's failure when the started context
    // opens it again (and the schedule starts anew).
    ASSERT_FALSE(probes_.isEmpty());

    // 3, 5, 10, 20, then every 30 s.
    for (const qint64 delay : {3'000, 5'000, 10'000, 20'000, 30'000, 30'000}) {
        SCOPED_TRACE(delay);
        // The comparison with probed_ below works only if earlier probes have all ended, so that
        // both counts are equal at this point.
        const qsizetype before = probes_.size();
        // One millisecond before the delay is up there must be no new probe; the next millisecond
        // starts it.
        fake_.advance(delay - 1);
        spinEvents();
        ASSERT_EQ(probes_.size(), before);
        fake_.advance(1);
        // Waits for the answer and not just for the start, so the clock does not move on while a
        // probe is still under way.
        ASSERT_TRUE(runUntil([&] { return probed_ == before + 1; }));
        spinEvents();
        // The fake clock stands still while the real probe runs, so the distance between two
        // starts is exactly the delay.
        EXPECT_EQ(probes_.last() - probes_[before - 1], delay);
        EXPECT_TRUE(failures_->holding());
    }
    EXPECT_EQ(messages_.size(), 1) << "nothing more is said while it stays away";

    ASSERT_TRUE(http_.comeBack());
    // The last delay repeats, so the next probe is 30 s away, and it is the one that finds the
    // server again.
    fake_.advance(30'000);
    ASSERT_TRUE(runUntil([&] { return messages_.size() == 2; }));
    EXPECT_EQ(messages_.last(), QStringLiteral("Home server is back."));
    EXPECT_FALSE(failures_->holding());
    // A position beyond 100 ms shows that sound is really moving, not just that the playing flag
    // is set.
    ASSERT_TRUE(runUntil([&] { return service().playing() && service().positionNow() > 100ms; }))
        << "playback was asked for, so it resumes";
    EXPECT_EQ(currentId(), QStringLiteral("x"));
    const qsizetype probed = probes_.size();
    // Four periods of 30 s would fit in here if the schedule were still running.
    fake_.advance(120'000);
    EXPECT_EQ(probes_.size(), probed) << "the probes end with the hold";
}

TEST_F(PlaybackFailuresTest, ASignedOutServerIsToldAgainOnlyAfterFiveSecondsAndTheHoldEndsWhenTheUserMovesOn) {
    const ks::Track here = track("a");
    http_.goAway();
    // The queue was loaded while the server was connected; now it is saved but signed out.
    run(service().playContext(combined_.get(), {serverTrack("x"), here}, QStringLiteral("Album"), {}));
    ASSERT_TRUE(settled());
    messages_.clear();
    // The source is taken out while its tracks stay in the queue. Its tag then leads to no
    // backend, and the name in the message comes from the offline names.
    combined_->setSources(&source_, {});
    nlohmann::ordered_map<QString, QString> offline;
    offline[QStringLiteral("s1")] = QStringLiteral("attic server");
    combined_->setOfflineNames(offline);
    combined_->setSignedOutTags({QStringLiteral("s1")});
    // A new object, so the message expected next is a first one and has no "Still" in it.
    makeFailures();

    run(service().play());
    ASSERT_TRUE(runUntil([&] { return failures_->holding(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Signed out of attic server.")});
    EXPECT_EQ(currentId(), QStringLiteral("x"));
    EXPECT_TRUE(probes_.isEmpty()) << "a source that is away is not probed by address";

    // Asking again within 5 s says nothing more; later it says "Still".
    fake_.advance(2'000);
    run(service().play());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(failures_->holding());
    EXPECT_FALSE(service().player().playing());
    EXPECT_EQ(messages_.size(), 1) << messages_.join(QLatin1Char('|')).toStdString();
    // It is now 6 s since the spoken message but only 4 s since the silent request, so the five
    // seconds count from what was said, not from the last try.
    fake_.advance(4'000);
    run(service().play());
    ASSERT_TRUE(runUntil([&] { return messages_.size() == 2; }));
    EXPECT_EQ(messages_.last(), QStringLiteral("Still signed out of attic server."));
    ASSERT_TRUE(settled());
    EXPECT_EQ(currentId(), QStringLiteral("x"));

    // The user picks the folder track: the hold and its retries end, and it plays.
    run(service().skipTo(service().entries()[1]->id));
    ASSERT_TRUE(runUntil([&] { return !failures_->holding(); }));
    run(service().play());
    ASSERT_TRUE(runUntil([&] { return service().playing() && service().positionNow() > 100ms; }));
    EXPECT_EQ(currentId(), QStringLiteral("a"));
    // This is longer than the longest retry delay of 30 s. A retry left over from the hold would
    // show up as a new hold or a third message.
    fake_.advance(60'000);
    spinEvents();
    EXPECT_FALSE(failures_->holding());
    EXPECT_EQ(messages_.size(), 2);
}

TEST_F(PlaybackFailuresTest, BrokenFilesAreSkippedAndTheLastOneStopsWithOneMessage) {
    // The queue is a function, so its files are made, and broken, when the case runs and not while
    // the table is built. restsAt is the track that must be current at the end.
    struct Case {
        const char* name;
        std::function<QList<ks::Track>()> queue;
        QString restsAt;
        bool plays;
        QStringList messages;
    };
    // A broken track with a good one after it is skipped without a word. A message comes only when
    // nothing is left to play, and it names the last track tried, so ten broken files give one
    // message.
    const QList<Case> cases{
        {"a broken first track", [&] { return QList<ks::Track>{brokenTrack("bad"), track("b")}; }, "b", true, {}},
        {"a broken last track",
         [&] { return QList<ks::Track>{track("short", "a1", "r1", 1), brokenTrack("end")}; },
         "end",
         false,
         {QStringLiteral("Could not open \u201CTrack end\u201D.")}},
        {"ten broken tracks",
         [&] {
             QList<ks::Track> all;
             for (int i = 0; i < 10; ++i) all.append(brokenTrack(QStringLiteral("bad%1").arg(i)));
             return all;
         },
         "bad9",
         false,
         {QStringLiteral("Could not open \u201CTrack bad9\u201D.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case with empty message lists and no failures counted from the case before.
        makeFailures();
        playAll(c.queue());
        // The current track alone is not enough: it can already be the expected one while its own
        // failure is still being handled. The longer limit leaves time for the good track to play
        // out and for ten failures in a row.
        ASSERT_TRUE(runUntil([&] { return currentId() == c.restsAt && !failures_->handling(); }, 20s))
            << "at " << currentId().toStdString();
        if (c.plays) {
            ASSERT_TRUE(runUntil([&] { return service().playing() && service().positionNow() > 100ms; }));
        } else {
            // The message can arrive a little after handling looks finished, so it is waited for
            // before the state is checked.
            ASSERT_TRUE(runUntil([&] { return !messages_.isEmpty(); }));
            ASSERT_TRUE(settled());
            // Let anything the player still has to say arrive.
            runUntil([] { return false; }, 300ms);
            EXPECT_FALSE(service().player().playing());
            EXPECT_EQ(service().positionNow(), 0us);
        }
        EXPECT_EQ(currentId(), c.restsAt);
        EXPECT_EQ(messages_, c.messages);
        EXPECT_FALSE(failures_->holding()) << "the folder answers: nothing is held";
        // Stops the good track of the first case, so that it does not play on while the next case
        // builds its files.
        run(service().pause());
    }
}

} // namespace
} // namespace kstest
