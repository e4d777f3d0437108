// The visualizer feed over a real player service: features of the current and next track from a
// fresh analysis or the cache, cancelled analyses on skips, the cache's limit, and a stream read
// only once the player has opened it.

#include "app/visualizer/analysis/visualizer_feed.h"

#include "tests/playback/player_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_http_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// Feeds here take two hooks from the fixture: the cache folder, a fresh temporary directory for
// each test, and the start of an analysis, which is logged in started_ before the real one begins.
// A test can thus tell features read from the cache from features computed anew.
class VisualizerFeedTest : public kstest::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_TRUE(cache_.isValid());
    }
    // The order matters: disposing ends the feeds' work, the wait lets the analysis workers run
    // out, and only then are the feeds destroyed. They were built on service() and their hooks
    // capture this fixture, so they go before the base class tears down.
    void TearDown() override {
        for (auto& feed : feeds_) feed->dispose();
        kstest::runUntil([] { return app::TrackAnalysis::liveWorkers() == 0; });
        feeds_.clear();
        PlayerTest::TearDown();
    }

    // The returned reference stays valid when a later call grows feeds_, since the vector holds
    // pointers and the feeds themselves don't move. The feed isn't attached yet, so a test can
    // still prepare the cache or the queue.
    app::VisualizerFeed& makeFeed() {
        auto feed = std::make_unique<app::VisualizerFeed>(service());
        feed->folder = [this] { return cache_.path(); };
        feed->startAnalysis = [this](const QString& uri) {
            // Logs the part of the file's base name before the first dash: "t1-x.wav" gives "t1",
            // and a name without a dash is logged whole.
            started_.append(QFileInfo(uri).completeBaseName().section(QLatin1Char('-'), 0, 0));
            return app::TrackAnalysis::start(uri);
        };
        feeds_.push_back(std::move(feed));
        return *feeds_.back();
    }
    // Complete features alone aren't enough: the feed must also have stopped loading, so a later
    // check of started_ doesn't race with an analysis still under way for another track.
    bool completeFor(app::VisualizerFeed& feed, const ks::Track& t) {
        return kstest::runUntil([&] {
            const auto features = feed.featuresFor(t);
            return features && features->complete() && !feed.loading();
        }, std::chrono::seconds(30));
    }
    QStringList cacheFiles() const { return QDir(cache_.path()).entryList({QStringLiteral("*.ksa")}, QDir::Files); }

    QTemporaryDir cache_;
    std::vector<std::unique_ptr<app::VisualizerFeed>> feeds_;
    // Names in the order their analyses started, shared by all feeds of a test, so it is cleared
    // before a step that counts anew.
    QStringList started_;
};

TEST_F(VisualizerFeedTest, AnalysesTheCurrentThenTheNextTrackAndCachesThem) {
    const QList<ks::Track> queue = tracks({"t1", "t2", "t3"});
    run(service().playContext(combined_.get(), queue, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    app::VisualizerFeed& feed = makeFeed();
    feed.attach();
    ASSERT_TRUE(completeFor(feed, queue[0]));
    ASSERT_TRUE(completeFor(feed, queue[1]));
    // Current first, then next; t3 is two places away and gets no analysis.
    EXPECT_EQ(started_, (QStringList{"t1", "t2"}));
    EXPECT_FALSE(feed.featuresFor(queue[2]));
    EXPECT_FALSE(feed.featuresFor(std::nullopt));
    const auto first = feed.featuresFor(queue[0]);
    EXPECT_NEAR(first->frameCount(), 2000, 2);
    EXPECT_TRUE(first->tempoAsked);
    // Complete features don't imply a written file, so the count is waited for rather than checked
    // at once.
    ASSERT_TRUE(kstest::runUntil([&] { return cacheFiles().size() == 2; }));
    EXPECT_TRUE(QFileInfo::exists(feed.fileFor(queue[0])));

    // A second feed reads both from the cache, analysing nothing, and still asks for the tempo.
    started_.clear();
    app::VisualizerFeed& again = makeFeed();
    again.attach();
    ASSERT_TRUE(completeFor(again, queue[0]));
    ASSERT_TRUE(completeFor(again, queue[1]));
    EXPECT_TRUE(started_.isEmpty());
    // Compared in encoded form: what was written and read back must encode to the same bytes as
    // the fresh analysis.
    EXPECT_EQ(again.featuresFor(queue[0])->encode(), first->encode());
    EXPECT_TRUE(again.featuresFor(queue[1])->tempoAsked);
}

TEST_F(VisualizerFeedTest, TheCurrentStreamIsAnalysedOnlyOnceThePlayerHasOpenedIt) {
    kstest::TestHttpServer server;
    const ks::Track served = track(QStringLiteral("s1"));
    QList<ks::ProcessingState> statesAtRequests;
    server.routeUnder("GET", QStringLiteral("/files/"), [&](const kstest::TestHttpServer::Request&) {
        // Noted as each request arrives, so every entry pairs one read of the stream with what the
        // player was doing then.
        statesAtRequests.append(service().player().processingState());
        QFile file(served.mediaKey);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        kstest::TestHttpServer::Reply reply = kstest::TestHttpServer::Reply::text(file.readAll(), "audio/wav");
        // The throttled reply stretches the transfer, which leaves time for a feed that doesn't
        // wait to be caught with a request during loading.
        reply.bytesPerSecond = 64'000;
        return reply;
    });
    source_.served = server.url(QStringLiteral("/files/"));
    // Attached before playback begins, unlike in the other tests, so the feed is already watching
    // while the player opens the stream.
    app::VisualizerFeed& feed = makeFeed();
    feed.attach();
    run(service().playContext(combined_.get(), {served}, QStringLiteral("Album"), {}));
    ASSERT_TRUE(completeFor(feed, served));
    ASSERT_GE(statesAtRequests.size(), 2) << "the feed read the stream";
    // Request 0 is the player's own opening of the stream and is skipped. Completed is accepted as
    // well as Ready, since playback may have reached the end by the time of a later request.
    for (qsizetype index = 1; index < statesAtRequests.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(statesAtRequests[index] == ks::ProcessingState::Ready ||
                    statesAtRequests[index] == ks::ProcessingState::Completed)
            << "asked for while the player was " << ks::toString(statesAtRequests[index]).toStdString();
    }
}

TEST_F(VisualizerFeedTest, ADamagedCacheFileIsAnalysedAgain) {
    const QList<ks::Track> queue = tracks({"t1"});
    run(service().playContext(combined_.get(), queue, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    for (const QByteArray& damage : {QByteArray("KSA1 broken"), QByteArray(5000, '\xff')}) {
        // A new feed each round holds no features in memory from the round before, so it has to go
        // to the file.
        app::VisualizerFeed& feed = makeFeed();
        QFile file(feed.fileFor(queue[0]));
        // WriteOnly truncates, so in the second round the good file left by the first is wholly
        // replaced by the damage.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damage);
        file.close();
        started_.clear();
        feed.attach();
        ASSERT_TRUE(completeFor(feed, queue[0]));
        EXPECT_EQ(started_, QStringList{"t1"});
        // The good file replaces the damaged one on the cache's own thread.
        const auto rewritten = [&] {
            QFile written(feed.fileFor(queue[0]));
            return written.open(QIODevice::ReadOnly) && app::TrackFeatures::decode(written.readAll()).has_value();
        };
        EXPECT_TRUE(kstest::runUntil(rewritten));
        feed.detach();
    }
}

TEST_F(VisualizerFeedTest, ASkipCancelsTheAnalysisWithoutMarkingItFailed) {
    QList<ks::Track> queue = {track("long", "a1", "r1", 900), track("t2"), track("t3"), track("t4")};
    run(service().playContext(combined_.get(), queue, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    app::VisualizerFeed& feed = makeFeed();
    feed.attach();
    // Waits for partial features as well as a running analysis, so the skip lands in the middle of
    // the work.
    ASSERT_TRUE(kstest::runUntil([&] { return feed.runningAnalysis() && feed.featuresFor(queue[0]); }));
    run(service().skipTo(service().entries()[2]->id));
    ASSERT_TRUE(settlesAt(2));
    // The long track is neither current nor next: its analysis ends, its frames are dropped.
    ASSERT_TRUE(completeFor(feed, queue[2]));
    ASSERT_TRUE(completeFor(feed, queue[3]));
    EXPECT_FALSE(feed.featuresFor(queue[0]));
    EXPECT_FALSE(feed.failed().contains(queue[0].id));
    // t2 was next at the start but is missing: the long analysis was still running, and after the
    // skip t2 is neither current nor next.
    EXPECT_EQ(started_, (QStringList{"long", "t3", "t4"}));
    EXPECT_FALSE(QFileInfo::exists(feed.fileFor(queue[0])));
}

// Attaches are counted: of two, the first detach leaves the analysis running and the second
// cancels it. The features vanish at once, while loading ends a little later and is waited for.
TEST_F(VisualizerFeedTest, TheLastUserLeavingCancelsAndAFailedTrackIsTriedOnTheNextAttach) {
    QList<ks::Track> queue = {track("long", "a1", "r1", 900), track("t2")};
    run(service().playContext(combined_.get(), queue, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    app::VisualizerFeed& feed = makeFeed();
    feed.attach();
    feed.attach();
    ASSERT_TRUE(kstest::runUntil([&] { return feed.runningAnalysis() != nullptr; }));
    feed.detach();
    EXPECT_TRUE(feed.runningAnalysis());
    feed.detach();
    EXPECT_FALSE(feed.featuresFor(queue[0]));
    ASSERT_TRUE(kstest::runUntil([&] { return !feed.loading(); }));
    EXPECT_TRUE(feed.failed().isEmpty());
    EXPECT_FALSE(feed.featuresFor(queue[1]));

    // A track whose file is gone fails while current; attaching anew tries it again.
    QFile::remove(queue[1].mediaKey);
    run(service().next());
    ASSERT_TRUE(settlesAt(1));
    kstest::LogCapture log;
    feed.attach();
    ASSERT_TRUE(kstest::runUntil([&] { return feed.failed().contains(queue[1].id) && !feed.loading(); }));
    EXPECT_FALSE(feed.featuresFor(queue[1]));
    feed.detach();
    started_.clear();
    feed.attach();
    // Attaching clears the failures, but the retry may already have failed again by this line;
    // then started_ shows that it took place.
    EXPECT_TRUE(feed.failed().isEmpty() || started_ == QStringList{"t2"});
    ASSERT_TRUE(kstest::runUntil([&] { return feed.failed().contains(queue[1].id) && !feed.loading(); }));
    EXPECT_EQ(started_, QStringList{"t2"});
}

TEST_F(VisualizerFeedTest, TheCacheKeepsTheHundredAndFiftyMostRecentlyUsed) {
    const QList<ks::Track> queue = tracks({"t1"});
    app::VisualizerFeed& feed = makeFeed();
    // 150 older files, one minute apart; the oldest (old0) is read now and so refreshed.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    // Features with no frames still count as complete once decoded, so the cached track below
    // needs no analysis.
    app::TrackFeatures empty;
    for (int i = 0; i < 150; ++i) {
        QFile file(QDir(cache_.path()).filePath(QStringLiteral("old%1.ksa").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(empty.encode());
        // old0 gets base and old149 base plus 149 minutes, all well before now, so any file
        // written or refreshed during the test is newer.
        file.setFileTime(base.addSecs(60 * i), QFileDevice::FileModificationTime);
    }
    ks::Track cached = queue[0];
    // The same audio as t1 under another id, which gives it a cache file of its own.
    cached.id = QStringLiteral("f~cached");
    QFile::rename(QDir(cache_.path()).filePath(QStringLiteral("old0.ksa")), feed.fileFor(cached));
    QFile refreshed(feed.fileFor(cached));
    ASSERT_TRUE(refreshed.open(QIODevice::ReadWrite));
    // Sets the date back to the oldest of all, so the file survives only if reading it refreshes
    // the date. setFileTime needs an open file.
    refreshed.setFileTime(base, QFileDevice::FileModificationTime);
    refreshed.close();
    ASSERT_EQ(cacheFiles().size(), 150);

    run(service().playContext(combined_.get(), {cached, queue[0]}, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    feed.attach();
    ASSERT_TRUE(completeFor(feed, cached));
    ASSERT_TRUE(completeFor(feed, queue[0]));
    // The cached track came from its file. Writing t1 makes 151 files, one over the limit, so
    // exactly one has to go.
    EXPECT_EQ(started_, QStringList{"t1"});
    // The file is written and the folder kept to the limit on the cache's own thread.
    ASSERT_TRUE(kstest::runUntil([&] { return QFileInfo::exists(feed.fileFor(queue[0])) && cacheFiles().size() == 150; }));
    const QStringList left = cacheFiles();
    EXPECT_FALSE(left.contains(QStringLiteral("old1.ksa"))); // the least recently used
    EXPECT_TRUE(left.contains(QStringLiteral("old2.ksa")));
    EXPECT_TRUE(QFileInfo::exists(feed.fileFor(cached)));
}

} // namespace
