// The suggestion peek over the real clients (the services played by a server on 127.0.0.1) and a
// real preview player beside the real player: where its listing comes from, its rows, its
// previews, and that closing it stops its own preview only.
#include "app/playback/preview_player.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/peeks/suggestion_peek_model.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/app/ui/library/peeks/suggestions_fixture.h"

#include <gtest/gtest.h>

namespace {

using kstest::SuggestionServer;
using Song = SuggestionServer::Song;

// The name and album together are the key SetUp uses in itunesAlbums, and rg-1 is the key in
// releases, so by default both services could list this album.
const app::Suggestion spruce{QStringLiteral("s-1"), QStringLiteral("Spruce"), QStringLiteral("Alder"),
                             QStringLiteral("Needles"), QStringLiteral("rg-1"), std::nullopt};

// A disc number is put before the track number once a track of the list is on a second disc.
TEST(SuggestionPeekRows, numbersShowTheDiscOnlyOnAlbumsOfSeveralDiscs) {
    using app::ListedTrack;
    const auto labels = [](const QList<ListedTrack>& tracks) { return app::SuggestionPeekModel::numberLabels(tracks); };
    // The second track has no disc and the third no number; all known discs are 1, so the numbers
    // stay plain and the third track shows its place, 3.
    EXPECT_EQ(labels({{"a", 1, 1, {}, {}}, {"b", 2, std::nullopt, {}, {}}, {"c", std::nullopt, 1, {}, {}}}),
              (QStringList{"1", "2", "3"}));
    // Track b is on disc 2, so discs show: a has none and counts as disc 1, giving 1-1, and b
    // gives 2-1. Track c has no number of its own, so it shows its place, 3, without a disc.
    EXPECT_EQ(labels({{"a", 1, std::nullopt, {}, {}}, {"b", 1, 2, {}, {}}, {"c", std::nullopt, 2, {}, {}}}),
              (QStringList{"1-1", "2-1", "3"}));
    // These are the same heights that the album peek's list has in its own test, 136 px for three
    // tracks and 356 px for a long list.
    EXPECT_DOUBLE_EQ(app::SuggestionPeekModel::listHeightFor(10), 356);
    EXPECT_DOUBLE_EQ(app::SuggestionPeekModel::listHeightFor(3), 136);
}

class SuggestionPeekTest : public kstest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // No navigator is given, as these tests follow no link out of the peek.
        pages_ = std::make_unique<app::LibraryPages>(context_, nullptr);
        preview_ = std::make_unique<app::PreviewPlayer>(service());
        needle_ = services_.clip(QStringLiteral("needle.wav"), kstest::toneFile(dir_.path(), QStringLiteral("needle"), 20));
        sap_ = services_.clip(QStringLiteral("sap.wav"), kstest::toneFile(dir_.path(), QStringLiteral("sap"), 20));
        // The collection id 7 ties the two tables together: the search finds it by artist and
        // album, and the lookup then returns the songs kept under it. The third song has neither a
        // length nor a clip, to show a row without them.
        services_.itunesAlbums.insert({QStringLiteral("Spruce"), QStringLiteral("Needles")}, 7);
        services_.itunesSongs.insert(7, {Song{QStringLiteral("Needle"), 1, 1, 30000, needle_},
                                         Song{QStringLiteral("Sap"), 2, 1, 31000, sap_},
                                         Song{QStringLiteral("Bark"), 3, 1, std::nullopt, QString()}});
        // This list differs on purpose from the one at Apple, with two tracks on two discs and no
        // clips, so the rows alone tell a test which service they came from.
        services_.releases.insert(QStringLiteral("rg-1"), {Song{QStringLiteral("Needle"), 1, 1, 30000, {}},
                                                           Song{QStringLiteral("Resin"), 1, 2, 60000, {}}});
    }
    void TearDown() override {
        // The peeks go first: destroying one may stop a preview through preview_, so the player
        // must still be there. The player is then disposed while the service it was built over
        // still runs.
        peeks_.clear();
        if (preview_) run(preview_->dispose());
        preview_.reset();
        pages_.reset();
        LibraryTest::TearDown();
    }

    // Load comes after the suggestion and all the services are set, since it starts the reading.
    // The returned reference stays valid while more peeks are opened, because the vector moves
    // only the pointers and not the models.
    app::SuggestionPeekModel& open(const app::Suggestion& suggestion = spruce) {
        auto peek = std::make_unique<app::SuggestionPeekModel>();
        peek->setSuggestion(suggestion);
        peek->setFinder(&services_.finder());
        peek->setPreviews(&services_.previews());
        peek->setPlayer(preview_.get());
        peek->setPages(pages_.get());
        peek->load();
        peeks_.push_back(std::move(peek));
        return *peeks_.back();
    }
    bool settled(app::SuggestionPeekModel& peek) {
        // This is true for "ready", "failed" and "empty" alike, so each test checks which one it
        // got.
        return kstest::runUntil([&] { return peek.state() != QLatin1String("loading"); });
    }
    void close(app::SuggestionPeekModel& peek) {
        // Closing a peek is destroying its model, which is what the tests of closing rely on. The
        // reference passed in is dead afterwards.
        std::erase_if(peeks_, [&](const auto& kept) { return kept.get() == &peek; });
    }
    void playMain() {
        run(service().playContext(combined_.get(), {folderTrack(QStringLiteral("m1"))}, QStringLiteral("Album"), {}));
        ASSERT_TRUE(settlesAt(0));
        run(service().play());
        ASSERT_TRUE(kstest::runUntil([&] { return service().playing(); }));
    }
    bool previewPlays(const QString& address) {
        // Both conditions are needed: the player can already be set to an address while the clip
        // is still loading.
        return kstest::runUntil([&] { return preview_->isFor(address) && !preview_->loading(); });
    }
    // The row is a copy taken at the time of the call, so tests ask again after every toggle
    // instead of keeping one.
    static QVariantMap rowOf(const app::SuggestionPeekModel& peek, int row) { return peek.rows().at(row).toMap(); }

    // Declared before the preview player and the peeks, and so destroyed after them, because both
    // use this server and the clients it owns.
    SuggestionServer services_;
    std::unique_ptr<app::LibraryPages> pages_;
    std::unique_ptr<app::PreviewPlayer> preview_;
    std::vector<std::unique_ptr<app::SuggestionPeekModel>> peeks_;
    QString needle_;
    QString sap_;
};

TEST_F(SuggestionPeekTest, theListingComesFromAppleWithItsPreviewsYearAndAppleMusicPage) {
    app::SuggestionPeekModel& peek = open();
    EXPECT_EQ(peek.title(), QStringLiteral("Needles"));
    // Loading has begun, but the event loop has not run since, so this line can only come from the
    // suggestion itself.
    EXPECT_EQ(peek.line(), QStringLiteral("Spruce")) << "the header shows before the listing";
    ASSERT_TRUE(settled(peek));
    EXPECT_EQ(peek.state(), QStringLiteral("ready"));
    // The year tells the sources apart: the server dates its Apple albums 1998 and its MusicBrainz
    // releases 2001.
    EXPECT_EQ(peek.line(), QStringLiteral("Spruce · 1998"));
    EXPECT_TRUE(peek.hasAppleMusic());
    EXPECT_DOUBLE_EQ(peek.listHeight(), 136);
    ASSERT_EQ(peek.rows().size(), 3);
    EXPECT_EQ(rowOf(peek, 0).value("number").toString(), QStringLiteral("1"));
    EXPECT_EQ(rowOf(peek, 0).value("duration").toString(), QStringLiteral("0:30"));
    EXPECT_TRUE(rowOf(peek, 0).value("hasPreview").toBool());
    EXPECT_FALSE(rowOf(peek, 2).value("hasPreview").toBool());
    EXPECT_EQ(rowOf(peek, 2).value("duration").toString(), QString());
    // Apple's listing is enough by itself; MusicBrainz is asked for a track list only when there
    // is none.
    EXPECT_EQ(services_.requestsUnder(QStringLiteral("/mb/ws/2/release")), 0);
}

TEST_F(SuggestionPeekTest, withoutAnAppleListingTheTrackListComesFromMusicBrainz) {
    struct Case {
        const char* what;
        bool itunesFails;
        bool itunesHasIt;
    };
    // An error and an empty answer must both lead to the other service. In the first case the
    // album is still in the table, so it is the failed search alone that hides it.
    for (const Case& c : {Case{"the store fails", true, true}, Case{"the store knows nothing", false, false}}) {
        services_.itunesFails = c.itunesFails;
        if (!c.itunesHasIt) services_.itunesAlbums.clear();
        app::Suggestion asked = spruce;
        asked.artistId = QString::fromLatin1(c.what); // another peek, not the kept listing
        app::SuggestionPeekModel& peek = open(asked);
        ASSERT_TRUE(settled(peek)) << c.what;
        EXPECT_EQ(peek.state(), QStringLiteral("ready")) << c.what;
        EXPECT_EQ(peek.line(), QStringLiteral("Spruce · 2001")) << c.what;
        EXPECT_FALSE(peek.hasAppleMusic()) << c.what;
        ASSERT_EQ(peek.rows().size(), 2) << c.what;
        // Resin is track 1 of disc 2, hence 2-1.
        EXPECT_EQ(rowOf(peek, 1).value("number").toString(), QStringLiteral("2-1")) << c.what;
        EXPECT_FALSE(rowOf(peek, 1).value("hasPreview").toBool()) << c.what;
    }
}

TEST_F(SuggestionPeekTest, aFailedListingShowsItsMessageAndTryAgainReadsAgain) {
    services_.itunesAlbums.clear();
    // Only the next such request fails, so the second load() finds the same service working. The
    // cleared Apple table is what sends the peek to MusicBrainz at all.
    services_.http.failNext(QStringLiteral("/mb/ws/2/release"), SuggestionServer::Reply::withStatus(500));
    app::SuggestionPeekModel& peek = open();
    ASSERT_TRUE(settled(peek));
    EXPECT_EQ(peek.state(), QStringLiteral("failed"));
    // MusicBrainz's own message.
    EXPECT_EQ(peek.errorText(), QStringLiteral("MusicBrainz could not search (500)."));
    peek.load();
    // Checked without running the event loop: load() itself must put the peek back to loading, or
    // settled() below would return at once on the old failure.
    EXPECT_EQ(peek.state(), QStringLiteral("loading"));
    ASSERT_TRUE(settled(peek));
    EXPECT_EQ(peek.state(), QStringLiteral("ready"));
}

TEST_F(SuggestionPeekTest, anArtistWithoutAnAlbumShowsItsNameAndItsPopularTracksOrNoTracks) {
    const app::Suggestion willow{QStringLiteral("s-2"), QStringLiteral("Willow"), QStringLiteral("Alder"), {}, {}, {}};
    // The album numbers 7 and 3 are chosen to differ from the places 1 and 2, so a row numbered by
    // album would be noticed.
    services_.itunesPopular.insert(QStringLiteral("Willow"), {Song{QStringLiteral("Catkin"), 7, 1, {}, needle_},
                                                              Song{QStringLiteral("Bough"), 3, 1, {}, sap_}});
    app::SuggestionPeekModel& peek = open(willow);
    EXPECT_EQ(peek.title(), QStringLiteral("Willow"));
    ASSERT_TRUE(settled(peek));
    EXPECT_EQ(peek.state(), QStringLiteral("ready"));
    ASSERT_EQ(peek.rows().size(), 2);
    EXPECT_EQ(rowOf(peek, 0).value("name").toString(), QStringLiteral("Catkin"));
    EXPECT_EQ(rowOf(peek, 1).value("number").toString(), QStringLiteral("2")) << "numbered by place, not by album";
    EXPECT_TRUE(rowOf(peek, 0).value("hasPreview").toBool());
    EXPECT_TRUE(peek.hasAppleMusic()) << "popular songs link to the artist's page";

    // Nothing at Apple either: no tracks, and MusicBrainz has no album to list.
    const app::Suggestion hazel{QStringLiteral("s-4"), QStringLiteral("Hazel"), QStringLiteral("Alder"), {}, {}, {}};
    app::SuggestionPeekModel& none = open(hazel);
    ASSERT_TRUE(settled(none));
    EXPECT_EQ(none.state(), QStringLiteral("empty"));
    // This covers both artists above: neither has a release group to ask MusicBrainz about.
    EXPECT_EQ(services_.requestsUnder(QStringLiteral("/mb/")), 0);
}

TEST_F(SuggestionPeekTest, aRowTogglesItsPreviewAndAnotherRowSwitchesToItsOwn) {
    playMain();
    app::SuggestionPeekModel& peek = open();
    ASSERT_TRUE(settled(peek));
    peek.toggle(0);
    ASSERT_TRUE(previewPlays(needle_));
    EXPECT_TRUE(rowOf(peek, 0).value("playing").toBool());
    EXPECT_FALSE(rowOf(peek, 1).value("playing").toBool());
    EXPECT_TRUE(kstest::runUntil([&] { return !service().playing(); })) << "the music pauses for the preview";

    peek.toggle(1);
    // There is one preview player for all rows, so the second clip takes the place of the first
    // without a stop in between.
    ASSERT_TRUE(previewPlays(sap_));
    EXPECT_TRUE(rowOf(peek, 1).value("playing").toBool());
    EXPECT_FALSE(rowOf(peek, 0).value("playing").toBool());

    peek.toggle(1);
    // An empty key means that the player holds no preview at all, which is stricter than not being
    // set to this clip.
    ASSERT_TRUE(kstest::runUntil([&] { return !preview_->key(); }));
    EXPECT_TRUE(kstest::runUntil([&] { return service().playing(); })) << "the music comes back";

    peek.toggle(2); // no preview: nothing happens
    EXPECT_FALSE(preview_->key());
}

TEST_F(SuggestionPeekTest, closingThePeekStopsItsOwnPreviewAndTheMusicComesBack) {
    playMain();
    app::SuggestionPeekModel& peek = open();
    ASSERT_TRUE(settled(peek));
    peek.toggle(0);
    ASSERT_TRUE(previewPlays(needle_));
    // The model is destroyed while its clip plays; nothing else in this test asks the player to
    // stop.
    close(peek);
    ASSERT_TRUE(kstest::runUntil([&] { return !preview_->key(); }));
    EXPECT_TRUE(kstest::runUntil([&] { return service().playing(); }));
}

TEST_F(SuggestionPeekTest, closingThePeekLeavesAnotherPeeksPreviewAndTheMusicAlone) {
    playMain();
    app::SuggestionPeekModel& mine = open();
    ASSERT_TRUE(settled(mine));
    mine.toggle(0);
    ASSERT_TRUE(previewPlays(needle_));
    // Another peek plays its own preview, then the first one closes.
    app::Suggestion other = spruce;
    // A different artist id makes this another peek with a listing of its own, though both use the
    // same preview player.
    other.artistId = QStringLiteral("s-9");
    app::SuggestionPeekModel& theirs = open(other);
    ASSERT_TRUE(settled(theirs));
    theirs.toggle(1);
    ASSERT_TRUE(previewPlays(sap_));
    close(mine);
    // This runs the event loop for the full 200 ms so that a stop wrongly started by the closing
    // peek has time to take effect.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(preview_->isFor(sap_));

    // A peek that played nothing leaves the music playing when it closes.
    run(preview_->stop());
    ASSERT_TRUE(kstest::runUntil([&] { return service().playing(); }));
    app::SuggestionPeekModel& idle = open();
    ASSERT_TRUE(settled(idle));
    close(idle);
    // This peek did start a preview, but that one has already ended, so closing it has nothing
    // left to stop and must not touch the music.
    close(theirs);
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(service().playing());
}

TEST_F(SuggestionPeekTest, aPreviewThatCannotBePlayedShowsAToastAndTheRowStaysPlayable) {
    // Inserting under 7 replaces the songs from SetUp. This must come before open(), which reads
    // the listing; the song has an address, so its row offers a preview until the player tries it.
    services_.itunesSongs.insert(7, {Song{QStringLiteral("Gone"), 1, 1, 30000, services_.http.url(QStringLiteral("/clips/gone.wav")).toString()}});
    services_.http.route("GET", QStringLiteral("/clips/gone.wav"), SuggestionServer::Reply::withStatus(404));
    app::SuggestionPeekModel& peek = open();
    ASSERT_TRUE(settled(peek));
    peek.toggle(0);
    // The toast comes only after the player has given up on the clip, so this wait gets a longer
    // limit of its own.
    ASSERT_TRUE(kstest::runUntil([&] { return toasts_.contains(QStringLiteral("That preview could not be played.")); }, std::chrono::seconds(15)));
    EXPECT_FALSE(preview_->key());
    // The failure clears the player but not the row: it still offers its preview, so the user can
    // try again.
    EXPECT_TRUE(rowOf(peek, 0).value("hasPreview").toBool());
    EXPECT_FALSE(rowOf(peek, 0).value("playing").toBool());
}

} // namespace
