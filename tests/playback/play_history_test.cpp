/*
 * Checks the list of recent plays, newest first: which starts enter it, how repeats, the size
 * limit, clearing and undo change it, and how it is kept in the preferences. A history reads its
 * stored text when it is built, and history() builds it on first use, so a test can store text
 * beforehand. The fake clock gives the plays their times and runs the three quiet seconds before a
 * write. Most tests add plays by hand; the last one lets the history follow the real playback
 * service.
 */
#include "tests/playback/player_fixture.h"

#include "app/playback/play_history.h"
#include "app/state/preferences.h"
#include "tests/support/log_capture.h"

#include <nlohmann/json.hpp>

namespace kstest {
namespace {

using app::PlayHistory;
using app::PlayPtr;
using nlohmann::ordered_json;

class HistoryTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        clock_ = &fake_;
        prefs_ = std::make_unique<app::Preferences>(QDir(dir_.path()).filePath(QStringLiteral("preferences.json")));
    }
    void TearDown() override {
        // The history may be following the service of the base fixture, so it has to go before the
        // base tears that down.
        history_.reset();
        PlayerTest::TearDown();
    }
    PlayHistory& history() {
        // Built on the first call and kept for the test. Anything the constructor should read must
        // be in the preferences before that call.
        if (!history_) history_ = std::make_unique<PlayHistory>(*prefs_, fake_);
        return *history_;
    }
    ks::Track plain(const QString& id) {
        ks::Track t;
        t.id = id;
        t.title = id;
        return t;
    }
    // Keeps the order of the list it is given, which for plays() is newest first.
    QStringList idsOfPlays(const QList<PlayPtr>& plays) {
        QStringList out;
        for (const PlayPtr& play : plays) out.append(play->track.id);
        return out;
    }

    // Members are destroyed in reverse order, so the history goes before the preferences and the
    // clock it was given.
    FakeClock fake_;
    std::unique_ptr<app::Preferences> prefs_;
    std::unique_ptr<PlayHistory> history_;
};

TEST_F(HistoryTest, FiveHundredAndOneStartsLeaveFiveHundredPlays) {
    // The loop runs from 0 through 500, which is 501 starts. The list holds 500, so the oldest,
    // t0, falls out and t1 becomes the last. The clock step gives the starts different times.
    for (int i = 0; i <= 500; ++i) {
        history().add(plain(QStringLiteral("f~t%1").arg(i)), combined_.get());
        fake_.advance(10);
    }
    ASSERT_EQ(history().plays().size(), 500);
    EXPECT_EQ(history().plays().first()->track.id, QStringLiteral("f~t500"));
    EXPECT_EQ(history().plays().last()->track.id, QStringLiteral("f~t1"));
}

TEST_F(HistoryTest, ARepeatFromTheSameSourceMovesUpAndOnlyKnownSourcesCount) {
    history().add(plain("f~a"), combined_.get());
    fake_.advance(1000);
    history().add(plain("f~a"), combined_.get());
    ASSERT_EQ(history().plays().size(), 1);
    // The repeat leaves one entry and takes the time of the second start, not the first.
    EXPECT_EQ(ks::epochMilliseconds(history().plays().first()->at), fake_.nowMs());
    history().add(plain("o~a"), combined_.get());
    EXPECT_EQ(history().plays().size(), 2) << "another source, another play";
    // An id without a tag, with an empty tag or with an unknown tag belongs to no source and is
    // not recorded. The same holds for a known tag when no backend is given, as below.
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("~a"), QStringLiteral("zz~a")})
        history().add(plain(id), combined_.get());
    history().add(plain("f~b"), nullptr);
    EXPECT_EQ(history().plays().size(), 2);
    EXPECT_EQ(history().plays().first()->source, QStringLiteral("opened"));
}

TEST_F(HistoryTest, ClearAndUndoGiveBackTheListWithPlaysMadeMeanwhileMergedByTime) {
    int changes = 0;
    QObject::connect(&history(), &PlayHistory::changed, [&] { ++changes; });
    for (const char* id : {"f~a", "f~b", "f~c"}) {
        history().add(plain(QString::fromLatin1(id)), combined_.get());
        fake_.advance(100);
    }
    const QList<PlayPtr> before = history().plays();
    // The cleared plays are handed to the caller, and undo is nothing more than giving that list
    // back to restore().
    const QList<PlayPtr> removed = history().clear();
    EXPECT_TRUE(history().plays().isEmpty());
    EXPECT_EQ(removed, before);
    // This play is made at 300 ms, after f~c at 200 ms, so the merge has to put it in front of the
    // restored ones.
    history().add(plain("f~d"), combined_.get());
    // Counting starts again here, so that the restore is measured alone: one signal for the whole
    // merge, not one for each play.
    changes = 0;
    history().restore(removed);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(idsOfPlays(history().plays()), (QStringList{"f~d", "f~c", "f~b", "f~a"}));
    EXPECT_EQ(history().plays().mid(1), before) << "the very same plays come back";

    changes = 0;
    // Of the three calls that follow, just this clear removes something, so the count ends at 1.
    EXPECT_TRUE(history().clear().size() == 4);
    EXPECT_TRUE(history().clear().isEmpty());
    history().restore({});
    EXPECT_EQ(changes, 1) << "an empty clear and an empty undo change nothing";
}

TEST_F(HistoryTest, PlaysAreWrittenAfterQuietAndReadSkippingBadElements) {
    history().add(plain("f~a"), combined_.get());
    fake_.advance(500);
    history().add(plain("f~b"), combined_.get());
    // The second play came at 500 ms and started the wait again, so the write is due at 3500 ms.
    // The first play alone would have been due at 3000 ms, and at 3499 ms nothing may be stored
    // yet.
    fake_.advance(2999);
    EXPECT_FALSE(prefs_->contains(PlayHistory::key));
    fake_.advance(1);
    ASSERT_TRUE(prefs_->contains(PlayHistory::key));
    ordered_json written = ordered_json::parse(prefs_->getString(PlayHistory::key)->toStdString());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["track"]["id"], "f~b");
    EXPECT_EQ(written[0]["at"].get<qint64>(), fake_.nowMs() - 3000);
    EXPECT_EQ(written[0]["source"], "folders");

    // Element 1 loses its source and becomes unreadable, and a good element is put after it.
    // Reading must drop the bad one and still go on to the next.
    written[1].erase("source");
    written.push_back({{"track", plain("f~old").toJson()}, {"at", fake_.nowMs() - 100'000}, {"source", "folders"}});
    runTask(prefs_->setString(PlayHistory::key, QString::fromStdString(written.dump())));
    PlayHistory read(*prefs_, fake_);
    EXPECT_EQ(idsOfPlays(read.plays()), (QStringList{"f~b", "f~old"}));
}

TEST_F(HistoryTest, AHistoryThatIsNotAnArrayStartsEmptyAndIsSetAside) {
    LogCapture lines;
    // This is valid JSON of the wrong kind, stored before history() is first called so that the
    // constructor meets it. The text moves to the ".bad" key and the normal key is free again.
    runTask(prefs_->setString(PlayHistory::key, QStringLiteral("{\"track\": 1}")));
    EXPECT_TRUE(history().plays().isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("play history unreadable: ")));
    EXPECT_TRUE(prefs_->contains(PlayHistory::key + QStringLiteral(".bad")));
    EXPECT_FALSE(prefs_->contains(PlayHistory::key));
}

TEST_F(HistoryTest, TheFollowedServiceRecordsEachTrackStartOnce) {
    history().follow(&service());
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Album", {}));
    ASSERT_TRUE(runUntil([&] { return history().plays().size() == 1; }));
    // Pausing and resuming the same track is not a new start. When the next track begins there
    // must be two plays, not three.
    run(service().pause());
    run(service().play());
    run(service().next());
    ASSERT_TRUE(settlesAt(1));
    ASSERT_TRUE(runUntil([&] { return history().plays().size() == 2; }));
    EXPECT_EQ(idsOfPlays(history().plays()), (QStringList{"f~b", "f~a"}));
    EXPECT_EQ(history().playsFor(combined_.get()).size(), 2);

    // Once its source has another id, a play no longer shows for the library.
    FileSource other{QStringLiteral("folders-2"), QStringLiteral("Other folders")};
    // The library is the same as before, so only the changed source id can be what hides the
    // plays.
    other.libraryList = source_.libraryList;
    app::CombinedBackend elsewhere(&opened_);
    elsewhere.setSources(&other, {});
    EXPECT_TRUE(history().playsFor(&elsewhere).isEmpty());
    // The fake clock has not moved since the plays were recorded, so their write is still waiting.
    // Five seconds would be more than enough for it to happen if dispose() did not drop it.
    history().dispose();
    fake_.advance(5000);
    EXPECT_FALSE(prefs_->contains(PlayHistory::key)) << "a disposed history drops its pending write";
}

} // namespace
} // namespace kstest
