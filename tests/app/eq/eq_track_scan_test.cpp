// The equalizer's track scan over a real player service: the playing track is decoded again and
// measured through the curve, the Auto preamp follows what was measured, curve changes get a quick
// estimate and one whole run after the last change, a run for a track that is gone is ignored, and
// a track on a server is asked for again only after the player's own request was answered.
#include "app/eq/eq_track_scan.h"

#include "app/eq/eq_controller.h"
#include "app/eq/eq_engine.h"
#include "app/eq/eq_output_watcher.h"
#include "app/eq/eq_track_peaks.h"
#include "app/state/preferences.h"
#include "app/visualizer/analysis/track_pcm.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/test_http_server.h"

using app::EqBand;
using app::EqController;
using app::EqTrackScan;

namespace {

class ScanTakingSink final : public app::EqSink {
public:
    QCoro::Task<void> setFilterString(QString) override { co_return; }
    QCoro::Task<bool> sendCommand(QString, QString, QString) override { co_return true; }
    void keepFilterString(QString) override {}
    bool anyPlaying() const override { return false; }
};

EqBand scanBell(double freq, double gain) {
    EqBand band;
    band.freq = freq;
    band.gain = gain;
    return band;
}

class EqTrackScanTest : public kstest::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        preferences = std::make_unique<app::Preferences>(dir_.filePath(QStringLiteral("preferences.json")));
        const app::EqOutput speakers{QStringLiteral("speakers"), QStringLiteral("Speakers"), app::EqOutputKind::speakers};
        watcher = std::make_unique<app::EqOutputWatcher>(speakers);
        eq = std::make_unique<EqController>(*preferences, app::EqCapabilities::probe(), engine, *watcher);
        eq->setOn(true);
        // The 440 Hz tone of the fixture's tracks, boosted.
        while (eq->editedBands().size() > 0) eq->removeBand(0);
        eq->addBand(scanBell(440, 6));
        // As the start does: the controller hears the current track.
        QObject::connect(&service(), &app::PlayerService::changed, eq.get(), [this] {
            const app::QueueEntryPtr entry = service().currentEntry();
            eq->setHeadroom(entry ? std::optional<QString>(entry->track.id) : std::nullopt, 0, 0);
        });
        scan = std::make_unique<EqTrackScan>(service(), *eq);
    }
    void TearDown() override {
        scan.reset();
        // A decode the scan started ends before the test does, so nothing of it is left running.
        EXPECT_TRUE(kstest::runUntil([] { return app::TrackPcm::liveWorkers() == 0; })) << "a decode still runs";
        PlayerTest::TearDown();
        eq.reset();
    }
    const app::EqProfile& inUse() const { return eq->profileFor(eq->inUse().id); }
    void play(const QList<ks::Track>& tracks) {
        run(service().playContext(combined_.get(), tracks, QStringLiteral("Album"), {}));
        ASSERT_TRUE(settlesAt(0));
    }
    double settledPreamp() {
        EXPECT_TRUE(kstest::runUntil([&] { return !eq->gliding(); }));
        return eq->chainRequest()->preampDb;
    }

    std::unique_ptr<app::Preferences> preferences;
    ScanTakingSink sink;
    app::EqEngine engine{sink};
    std::unique_ptr<app::EqOutputWatcher> watcher;
    std::unique_ptr<EqController> eq;
    std::unique_ptr<EqTrackScan> scan;
};

} // namespace

TEST_F(EqTrackScanTest, TheWholeTrackIsMeasuredAndTheAutoPreampFollowsIt) {
    // Before anything is measured, Auto keeps the curve's boost from clipping a track at full scale.
    EXPECT_NEAR(settledPreamp(), inUse().autoDb() - 0.5, 1e-9);
    scan->attach();
    play({track(QStringLiteral("t1"))});
    const app::EqProfile boosted = inUse();
    ASSERT_TRUE(kstest::runUntil([&] { return eq->hasScanned(boosted); }, std::chrono::seconds(30)));
    EXPECT_EQ(scan->wholeRuns(), 1);
    ASSERT_TRUE(scan->positions());
    EXPECT_FALSE(scan->positions()->empty());
    // The tone sits about 20 dB below full scale: boosted by 6 dB it does not come near clipping,
    // so Auto takes nothing away.
    EXPECT_EQ(settledPreamp(), 0);

    // Three quick changes of the curve: one quick run under way and one queued behind it, then one
    // whole run after the last change.
    for (const double gain : {9.0, 12.0, 15.0}) eq->updateBand(0, scanBell(440, gain));
    const app::EqProfile fifteen = inUse();
    ASSERT_TRUE(kstest::runUntil([&] { return eq->hasScanned(fifteen) && !scan->busy(); }, std::chrono::seconds(30)));
    EXPECT_EQ(scan->quickRuns(), 2);
    EXPECT_EQ(scan->wholeRuns(), 2);
    EXPECT_EQ(settledPreamp(), 0);

    // At +24 dB the tone clips: the quick run's estimate already says by how much, and the whole
    // run that follows agrees with it. (A profile record other than the one in use gives the
    // target itself, not the value gliding toward it.)
    eq->updateBand(0, scanBell(440, 24));
    const app::EqProfile loudest = inUse();
    const QString here = eq->inUse().id;
    ASSERT_TRUE(kstest::runUntil([&] { return eq->hasEstimated(loudest); }, std::chrono::seconds(30)));
    const double estimated = eq->preampFor(loudest, here);
    EXPECT_LT(estimated, -1);
    EXPECT_GT(estimated, -7);
    ASSERT_TRUE(kstest::runUntil([&] { return eq->hasScanned(loudest) && !scan->busy(); }, std::chrono::seconds(30)));
    EXPECT_EQ(scan->quickRuns(), 3);
    EXPECT_EQ(scan->wholeRuns(), 3);
    const double measured = eq->preampFor(loudest, here);
    EXPECT_NEAR(measured, estimated, 0.3);
    EXPECT_NEAR(settledPreamp(), measured, 0.05);
}

TEST_F(EqTrackScanTest, ARunForATrackThatIsGoneIsIgnoredAndItsDecodeKeptUntilTheRunEnds) {
    // Whole runs that wait until the test lets each go.
    int calls = 0;
    int letGo = 0;
    scan->measureWhole = [&](QString, app::EqChainRequest) -> QCoro::Task<EqTrackScan::Whole> {
        const int call = ++calls;
        for (int wait = 0; wait < 3000 && letGo < call; ++wait) co_await ks::Clock::system().sleep(5);
        co_return EqTrackScan::Whole{0.125, 2.8, {0, 2048}, 2.8};
    };
    scan->attach();
    const QList<ks::Track> both{track(QStringLiteral("t1")), track(QStringLiteral("t2"))};
    play(both);
    const app::EqProfile boosted = inUse();
    ASSERT_TRUE(kstest::runUntil([&] { return calls == 1; }, std::chrono::seconds(30)));
    EXPECT_TRUE(scan->busy());

    run(service().next());
    ASSERT_TRUE(kstest::runUntil([&] { return scan->trackId() == both[1].id; }));
    EXPECT_EQ(scan->releasedCount(), 1u); // the first track's decode waits for its run
    letGo = 1;
    ASSERT_TRUE(kstest::runUntil([&] { return scan->releasedCount() == 0; }));
    // The report came for the first track while the second played.
    EXPECT_FALSE(eq->hasScanned(boosted));
    EXPECT_FALSE(scan->positions());

    ASSERT_TRUE(kstest::runUntil([&] { return calls == 2; }, std::chrono::seconds(30)));
    letGo = 2;
    ASSERT_TRUE(kstest::runUntil([&] { return eq->hasScanned(boosted); }));
    EXPECT_EQ(scan->positions(), (std::vector<qint64>{0, 2048}));
    // Measured +8.9 dBFS after the equalizer: brought down to -0.5 dBFS.
    EXPECT_NEAR(settledPreamp(), -app::eqPeakDb(2.8) - 0.5, 1e-9);
}

TEST_F(EqTrackScanTest, NothingIsDecodedWhileThePreampIsSetByHand) {
    eq->setPreampDb(-3);
    scan->attach();
    play({track(QStringLiteral("t1"))});
    EXPECT_FALSE(scan->hasPcm());
    EXPECT_EQ(scan->wholeRuns(), 0);
    eq->setOn(false);
    eq->setPreampAuto(true);
    EXPECT_FALSE(scan->hasPcm()); // nor while the equalizer is off
    eq->setOn(true);
    EXPECT_TRUE(scan->hasPcm());
}

// A server may refuse one of two requests for a track's stream that come together (one of them
// counts the play and the other then fails): the scan asks for a stream only once the player has
// opened it, so the player's request is never the one refused. The server hands the file out
// slowly, so that the player takes a while to open it.
TEST_F(EqTrackScanTest, AStreamIsAskedForAgainOnlyOnceThePlayerHasOpenedIt) {
    kstest::TestHttpServer server;
    const ks::Track served = track(QStringLiteral("s1"));
    const QString path = QStringLiteral("/files/") + QFileInfo(served.mediaKey).fileName();
    QList<ks::ProcessingState> statesAtRequests;
    server.routeUnder("GET", QStringLiteral("/files/"), [&](const kstest::TestHttpServer::Request&) {
        statesAtRequests.append(service().player().processingState());
        QFile file(served.mediaKey);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        kstest::TestHttpServer::Reply reply = kstest::TestHttpServer::Reply::text(file.readAll(), "audio/wav");
        reply.bytesPerSecond = 64'000;
        return reply;
    });
    source_.served = server.url(QStringLiteral("/files/"));
    scan->attach();
    run(service().playContext(combined_.get(), {served}, QStringLiteral("Album"), {}));
    const app::EqProfile boosted = inUse();
    ASSERT_TRUE(kstest::runUntil([&] { return eq->hasScanned(boosted); }, std::chrono::seconds(30)));
    ASSERT_GE(statesAtRequests.size(), 2) << "the scan read the stream";
    for (qsizetype index = 1; index < statesAtRequests.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(statesAtRequests[index] == ks::ProcessingState::Ready ||
                    statesAtRequests[index] == ks::ProcessingState::Completed)
            << "asked for while the player was " << ks::toString(statesAtRequests[index]).toStdString();
    }
}
