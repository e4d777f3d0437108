/*
 * Checks how smart playlists are created, keep their rules and are refreshed through a combined
 * backend over two fake sources. The fixture fills the sources and joins them; a test then picks
 * from the merged library, creates a playlist and reads back the calls the fake server noted.
 * Track ids carry the prefix s~ on the combined side, while the fake server holds them bare.
 */
#include "app/smart/smart_playlists.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

using app::CombinedBackend;
using app::SmartField;
using app::SmartOp;
using app::SmartPlaylists;
using app::SmartRule;
using app::SmartRules;
using app::SmartSort;
using kstest::runTask;

namespace {

// Rule values are text even for numbers, so the count is converted here.
SmartRules playsAtLeast(int plays, SmartSort sort = SmartSort::mostPlayed) {
    SmartRules rules;
    rules.rules = {SmartRule{SmartField::plays, SmartOp::atLeast, QString::number(plays)}};
    rules.sort = sort;
    return rules;
}

class SmartFixture : public testing::Test {
protected:
    SmartFixture() {
        // The play count equals the number in the id, so a threshold names its tracks: at least
        // 448 gives t448 and t449.
        for (int i = 0; i < 450; ++i) {
            ks::Track track = kstest::trackIn(QStringLiteral("t%1").arg(i), QStringLiteral("T"), server->libraryList[0]);
            track.playCount = i;
            server->allTracks.append(track);
        }
        // This book and the folder track below have more plays than any of the 450 others. Under
        // the most played order they would come first if a pick failed to leave them out.
        ks::Track book = kstest::trackIn(QStringLiteral("book"), QStringLiteral("B"), server->libraryList[0]);
        book.playCount = 1000;
        book.genres = {QStringLiteral("Audiobook")};
        server->allTracks.append(book);
        folders->allTracks = {kstest::trackIn(QStringLiteral("f1"), QStringLiteral("F"), folders->libraryList[0])};
        folders->allTracks[0].playCount = 999;
        combined.setSources(folders.get(), {{QStringLiteral("s"), server.get()}});
    }

    QList<ks::Track> library() { return runTask(combined.tracks(std::nullopt)); }

    kstest::TempAppSupport support;
    // The store and the smart playlists below are given its address, so it is declared before them
    // and destroyed after them. The two sources stand ahead of the combined backend for the same
    // reason.
    app::Preferences preferences{support.filePath(QStringLiteral("preferences.json"))};
    std::unique_ptr<kstest::FakeBackend> server = kstest::sourceWithLibrary(QStringLiteral("srv"), QStringLiteral("Home"));
    std::unique_ptr<kstest::FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("fold"), QStringLiteral("Folders"));
    CombinedBackend combined;
    app::PlaylistsStore store{&preferences};
    SmartPlaylists smart{&preferences};
};

} // namespace

TEST_F(SmartFixture, aNewSmartPlaylistIsMadeInBatchesAndKeepsItsRulesInTheDescription) {
    const SmartRules rules = playsAtLeast(0);
    const QList<ks::Track> picked = smart.pick(combined, rules, {}, std::nullopt, library());
    ASSERT_EQ(picked.size(), 450); // only the home's tracks, and no audiobook
    EXPECT_EQ(picked[0].id, QStringLiteral("s~t449"));

    const ks::Playlist made = runTask(smart.create(combined, store, QStringLiteral("Played"), rules, picked));
    const QStringList created = server->callsTo(QStringLiteral("createPlaylist"));
    ASSERT_EQ(created.size(), 1);
    // The batches are counted by commas, one for each track: 200 in the create call, then 200 and
    // 50 in the two adds, which makes the 450 picked.
    EXPECT_EQ(created[0].count(QLatin1Char(',')), 200);
    const QStringList added = server->callsTo(QStringLiteral("addToPlaylist"));
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].count(QLatin1Char(',')), 200);
    EXPECT_EQ(added[1].count(QLatin1Char(',')), 50);

    // The source kept the description as written: no copy in the preferences.
    EXPECT_EQ(smart.rulesOf(combined, made), rules);
    const QString key = SmartPlaylists::keyOf(combined, made.id);
    // The key uses srv, the name the fake source was made with, and the raw playlist id, not the
    // s~ form of the combined side.
    EXPECT_EQ(key, QStringLiteral("smart.rules.srv.") + CombinedBackend::raw(made.id));
    EXPECT_FALSE(preferences.contains(key));

    // A copy wins over the description.
    runTask(preferences.setString(key, QString::fromStdString(playsAtLeast(5).toJson().dump())));
    // The copy asks for 5 plays and the description for 0, so the result shows which of the two
    // was read.
    EXPECT_EQ(smart.rulesOf(combined, made), playsAtLeast(5));
    // Forgetting removes only the copy, after which the description's rules count again.
    runTask(smart.forget(combined, made.id));
    EXPECT_EQ(smart.rulesOf(combined, made), rules);
}

TEST_F(SmartFixture, aSourceThatDropsTheDescriptionLeavesTheCopyInThePreferences) {
    // The description is written through the rename, so failing that call stands for a source that
    // drops it. The create itself must still succeed.
    server->failOn(QStringLiteral("renamePlaylist"), QStringLiteral("Not allowed."));
    const SmartRules rules = playsAtLeast(448);
    const ks::Playlist made =
        runTask(smart.create(combined, store, QStringLiteral("Top"), rules, smart.pick(combined, rules, {}, std::nullopt, library())));
    EXPECT_TRUE(preferences.contains(SmartPlaylists::keyOf(combined, made.id)));
    EXPECT_EQ(smart.rulesOf(combined, made), rules);
}

TEST_F(SmartFixture, refreshesFollowTheRulesOneAfterAnotherAndNeverWhileOffline) {
    const SmartRules rules = playsAtLeast(447);
    const ks::Playlist made = runTask(
        smart.create(combined, store, QStringLiteral("Top"), rules, smart.pick(combined, rules, {}, std::nullopt, library())));
    // With t449, t448 and t447 from the pick, the playlist now holds four entries.
    runTask(combined.addToPlaylist(made.id, {QStringLiteral("s~t448")})); // a second copy

    // Offline: no track of its source among the library's; nothing happens.
    server->clearCalls();
    // The last argument is the library, here empty. Taken at its word it would leave nothing to
    // keep and clear the playlist, so the refresh has to stop before it sends anything.
    EXPECT_FALSE(runTask(smart.refresh(combined, made, playsAtLeast(449), {}, {})));
    EXPECT_TRUE(server->calls().isEmpty());

    // Two refreshes together: the second plans after the first and finds nothing to change.
    const QList<ks::Track> tracks = library();
    // Held answers keep the first refresh under way while the second is started.
    server->holdAnswers();
    auto first = smart.refresh(combined, made, playsAtLeast(449), {}, tracks);
    auto second = smart.refresh(combined, made, playsAtLeast(449), {}, tracks);
    EXPECT_TRUE(smart.isRefreshing(made.id));
    server->releaseAnswers();
    EXPECT_TRUE(runTask(std::move(first)));
    // The first refresh has removed t447 and both copies of t448, so the second, planned on what
    // is left, has nothing to do and returns false.
    EXPECT_FALSE(runTask(std::move(second)));
    EXPECT_FALSE(smart.isRefreshing(made.id));
    const QList<ks::PlaylistItem> items = runTask(combined.playlistItems(made.id));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].track.id, QStringLiteral("s~t449"));
}
