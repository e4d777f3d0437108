// The reports to the playing track's source, over the real bridge, timed by a fake clock.

#include "app/playback/playback_reporter.h"

#include "tests/playback/player_fixture.h"

#include <QCoreApplication>

namespace kstest {
namespace {

void reporterSpin() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class PlaybackReporterTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        clock_ = &fake_;
        server_.libraryList = {ks::Library{QStringLiteral("L2"), QStringLiteral("Server music")}};
        combined_->setSources(&source_, {{QStringLiteral("s1"), &server_}});
        reporter_ = std::make_unique<app::PlaybackReporter>(service(), fake_);
        reporter_->attach();
    }
    void TearDown() override {
        reporter_.reset();
        PlayerTest::TearDown();
    }

    // A track of the server "s1", played from a file of its own.
    ks::Track serverTrack(const QString& raw) {
        ks::Track t = track(raw);
        t.id = app::CombinedBackend::tag(QStringLiteral("s1"), raw);
        return t;
    }

    // Starts the tracks and waits until the first plays; the reports so far are forgotten.
    void start(QList<ks::Track> list) {
        run(service().playContext(combined_.get(), std::move(list), QStringLiteral("Album"), {}));
        run(service().play());
        ASSERT_TRUE(runUntil([&] { return service().playing() && service().positionNow().count() > 0; }));
        reporterSpin();
        source_.clearCalls();
        server_.clearCalls();
    }

    static QStringList statesOf(const QStringList& calls) {
        QStringList out;
        for (const QString& call : calls) {
            const QStringList parts = call.split(QStringLiteral(", "));
            out.append(parts[0] + QLatin1Char(' ') + parts[1]);
        }
        return out;
    }
    static qint64 msOf(const QString& call) { return call.split(QStringLiteral(", ")).last().toLongLong(); }

    QStringList folderReports() const { return source_.callsTo(QStringLiteral("reportPlayback")); }
    QStringList serverReports() const { return server_.callsTo(QStringLiteral("reportPlayback")); }

    FakeClock fake_;
    FileSource server_{QStringLiteral("server:1"), QStringLiteral("Home server")};
    std::unique_ptr<app::PlaybackReporter> reporter_;
};

TEST_F(PlaybackReporterTest, APlayingTrackIsReportedEveryTenSecondsAndOnlyThen) {
    run(service().playContext(combined_.get(), tracks({"a", "b"}), QStringLiteral("Album"), {}));
    run(service().play());
    ASSERT_TRUE(runUntil([&] { return service().playing(); }));
    reporterSpin();
    ASSERT_FALSE(folderReports().isEmpty());
    EXPECT_EQ(statesOf(folderReports()).last(), QStringLiteral("a playing")) << "the start is told at once";
    // Reports carry whole milliseconds: the player is past the first one before the period runs.
    ASSERT_TRUE(runUntil([&] { return ks::wholeMilliseconds(service().positionNow()) > 0; }));
    reporterSpin();
    source_.clearCalls();

    fake_.advance(9'999);
    EXPECT_TRUE(folderReports().isEmpty());
    fake_.advance(1);
    ASSERT_EQ(statesOf(folderReports()), QStringList{QStringLiteral("a playing")});
    const qint64 first = msOf(folderReports()[0]);
    EXPECT_GT(first, 0) << "the position of the player now";
    ASSERT_TRUE(runUntil([&] { return ks::wholeMilliseconds(service().positionNow()) > first + 100; }));
    fake_.advance(10'000);
    ASSERT_EQ(folderReports().size(), 2);
    EXPECT_GT(msOf(folderReports()[1]), first);

    // A change that moves neither the track nor the playing flag says nothing, but starts the
    // period again.
    fake_.advance(6'000);
    Q_EMIT service().changed();
    fake_.advance(6'000);
    EXPECT_EQ(folderReports().size(), 2);
    fake_.advance(4'000);
    EXPECT_EQ(folderReports().size(), 3);
    EXPECT_TRUE(serverReports().isEmpty());
}

TEST_F(PlaybackReporterTest, PauseResumeAndSkipAreToldOnceEach) {
    start({track("a"), serverTrack("x")});

    run(service().pause());
    ASSERT_TRUE(runUntil([&] { return !folderReports().isEmpty(); }));
    reporterSpin();
    EXPECT_EQ(statesOf(folderReports()), QStringList{QStringLiteral("a paused")});
    fake_.advance(30'000);
    EXPECT_EQ(folderReports().size(), 1) << "nothing is told while paused";

    run(service().play());
    ASSERT_TRUE(runUntil([&] { return service().playing() && folderReports().size() == 2; }));
    reporterSpin();
    EXPECT_EQ(statesOf(folderReports()), (QStringList{QStringLiteral("a paused"), QStringLiteral("a playing")}));
    ASSERT_TRUE(runUntil([&] { return service().positionNow() > std::chrono::milliseconds(300); }));
    fake_.advance(10'000);
    ASSERT_EQ(folderReports().size(), 3);
    const qint64 heard = msOf(folderReports()[2]);

    // The next track is on the server: the folder hears that its track stopped, at the furthest
    // place noted, and the server that its own plays.
    run(service().next());
    ASSERT_TRUE(settlesAt(1));
    ASSERT_TRUE(runUntil([&] { return service().playing() && !serverReports().isEmpty(); }));
    reporterSpin();
    ASSERT_EQ(folderReports().size(), 4) << folderReports().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(statesOf({folderReports()[3]}), QStringList{QStringLiteral("a stopped")});
    EXPECT_GE(msOf(folderReports()[3]), heard);
    ASSERT_FALSE(serverReports().isEmpty());
    EXPECT_EQ(statesOf(serverReports()).last(), QStringLiteral("x playing")) << "the raw id goes to its own source";
    server_.clearCalls();
    fake_.advance(10'000);
    EXPECT_EQ(statesOf(serverReports()), QStringList{QStringLiteral("x playing")});
    EXPECT_EQ(folderReports().size(), 4);

    // An emptied queue stops the server's track once.
    run(service().clearQueue());
    ASSERT_TRUE(runUntil([&] { return statesOf(serverReports()).last() == QStringLiteral("x stopped"); }));
    reporterSpin();
    EXPECT_EQ(statesOf(serverReports()).last(), QStringLiteral("x stopped"));
    const qsizetype told = serverReports().size();
    fake_.advance(30'000);
    EXPECT_EQ(serverReports().size(), told);
}

TEST_F(PlaybackReporterTest, APositionPastTheTracksLengthIsToldAsTheLength) {
    ks::Track shortOne = track("a");
    shortOne.duration = std::chrono::milliseconds(100); // the file plays for 20 s
    start({shortOne});
    ASSERT_TRUE(runUntil([&] { return service().positionNow() > std::chrono::milliseconds(200); }));
    fake_.advance(10'000);
    ASSERT_EQ(folderReports().size(), 1);
    EXPECT_EQ(msOf(folderReports()[0]), 100);
}

} // namespace
} // namespace kstest
