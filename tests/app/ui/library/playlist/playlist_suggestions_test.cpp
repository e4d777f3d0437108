// The suggestions under a playlist over the real clients of the suggestion services (played by a
// server on 127.0.0.1), a real combined library and real settings: its states, its seeds and the
// names that count as owned, when the search starts, restarts and stops, and the card menu.
#include "app/core/combined/combined_artist_lists.h"
#include "app/state/app_settings.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/playlist/playlist_suggestions_model.h"
#include "app/ui/library/peeks/suggestion_pages.h"
#include "app/ui/library/common/web_links.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/app/ui/library/peeks/suggestions_fixture.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using kstest::SuggestionServer;

// Leaves the album artist unset unless a test gives one, so by default a track brings a single
// name to the seeds and the owned names.
ks::Track playlistTrackBy(const QString& id, const QString& artist, std::optional<QString> albumArtist = std::nullopt) {
    ks::Track track;
    track.id = id;
    track.title = QStringLiteral("Song ") + id;
    track.artistName = artist;
    track.albumArtist = std::move(albumArtist);
    return track;
}

// Records the addresses the program hands to the user's browser.
class BrowserSpy : public QObject {
    Q_OBJECT
public:
    // Takes over the refused schemes as well as http and https, so that an address opened by
    // mistake ends up in the list, where a test can count it, and not in a real program on the
    // machine. Qt calls the slot by its name, so the text "open" has to match the slot below, and
    // the class needs Q_OBJECT.
    BrowserSpy() {
        for (const char* scheme : {"http", "https", "file", "javascript", "spotify"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers are registered for the whole process. Left in place, they would point at a
    // destroyed object when a later test opens an address.
    ~BrowserSpy() override {
        for (const char* scheme : {"http", "https", "file", "javascript", "spotify"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

// Sets up two seeds with their similar artists on the local server, one of which the library
// already holds. Tests change the server's tables and delays before the search starts, then follow
// the model's state, its cards and the requests the server received.
class PlaylistSuggestionsTest : public kstest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        pages_ = std::make_unique<app::LibraryPages>(context_, nullptr);
        // Maps the seed names to the ids under which the similar artists are stored below. The
        // third value of a similar artist is its score: Alder's run 500, 300, 200, Birch's one is
        // 100.
        services_.seedIds = {{QStringLiteral("Alder"), QStringLiteral("a-1")}, {QStringLiteral("Birch"), QStringLiteral("b-2")}};
        services_.similar.insert(QStringLiteral("a-1"), {{QStringLiteral("s-1"), QStringLiteral("Spruce"), 500},
                                                         {QStringLiteral("s-2"), QStringLiteral("Willow"), 300},
                                                         {QStringLiteral("s-3"), QStringLiteral("Owned Oak"), 200}});
        services_.similar.insert(QStringLiteral("b-2"), {{QStringLiteral("s-4"), QStringLiteral("Hazel"), 100}});
        // Spruce alone gets an album, so one card can gain an album title while the others show
        // what a card looks like without one.
        services_.albums.insert(QStringLiteral("s-1"), {QStringLiteral("rg-1"), QStringLiteral("Needles")});
        // The library holds an artist with the name of s-3, so that a search which returns Owned
        // Oak has something to leave out.
        ks::Artist oak;
        oak.id = QStringLiteral("r-oak");
        oak.name = QStringLiteral("Owned Oak");
        oak.library = ks::Library{QStringLiteral("L1"), QStringLiteral("Music")};
        source_.allArtists.append(oak);
        // The artists straight from the sources, without an index of their own.
        app::CombinedArtistLists::install(*combined_, nullptr, nullptr, nullptr, nullptr);
    }
    // The model holds a plain pointer to the pages and the pages were built over the context, so
    // they go in that order, before the base class takes down what they stand on.
    void TearDown() override {
        model_.reset();
        pages_.reset();
        LibraryTest::TearDown();
    }

    // Builds the model with its finder, tracks and pages, in place of any earlier one; the
    // reference holds until the next call or TearDown. The default tracks name Alder twice and
    // Birch once, so Alder is the first seed. Tests call turnOn before this to see a search start
    // with the model, or after it to see the offer first.
    app::PlaylistSuggestionsModel& model(const QList<ks::Track>& tracks = {playlistTrackBy("t1", "Alder"), playlistTrackBy("t2", "Alder"),
                                                                            playlistTrackBy("t3", "Birch")}) {
        model_ = std::make_unique<app::PlaylistSuggestionsModel>();
        model_->setFinder(&services_.finder());
        model_->setTracks(tracks);
        model_->setPages(pages_.get());
        return *model_;
    }
    void turnOn() { run(settings_.setSuggestOnline(true)); }
    // Lets the event loop run until the model has the given state, and gives false if it doesn't
    // get there in time. It reads model_, so model() must have been called before.
    bool reaches(const char* state) {
        return kstest::runUntil([&] { return model_->state() == QLatin1String(state); });
    }
    // The names in row order, so that comparing the list checks the ranking along with the choice
    // of artists.
    QStringList cardNames() const {
        QStringList names;
        for (const app::Suggestion& suggestion : model_->cards()->rows()) names << suggestion.name;
        return names;
    }
    // Counts the requests that look up an artist by name. A first search over the default tracks
    // makes two, one for Alder and one for Birch, so the count tells a fresh search from one that
    // reuses what it knows.
    int seedLookups() const { return int(services_.http.requestsFor(QStringLiteral("/mb/ws/2/artist")).size()); }

    // Declared before the model, and so destroyed after it, because the model works with the
    // finder that lives in here.
    SuggestionServer services_;
    std::unique_ptr<app::LibraryPages> pages_;
    std::unique_ptr<app::PlaylistSuggestionsModel> model_;
};

TEST_F(PlaylistSuggestionsTest, whileOffNothingIsSentAndTheOfferShowsUntilItIsDismissed) {
    app::PlaylistSuggestionsModel& block = model();
    EXPECT_EQ(block.state(), QStringLiteral("offer"));
    // The condition is never true, so this spends the full 100 ms in the event loop. A request
    // sent by mistake gets the time to arrive before the server's list is checked.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(services_.http.requests().isEmpty());
    // The offer names every service that the block and its peek ask.
    for (const char* service : {"MusicBrainz", "ListenBrainz", "Cover Art Archive", "iTunes"})
        EXPECT_TRUE(app::PlaylistSuggestionsModel::offerText().contains(QLatin1String(service))) << service;

    // The dismissal is written to the settings and the state follows from there, so the test waits
    // for "hidden" and doesn't expect it at once.
    block.notNow();
    ASSERT_TRUE(reaches("hidden"));
    EXPECT_TRUE(settings_.suggestOfferHidden());
    EXPECT_FALSE(settings_.suggestOnline());
    EXPECT_TRUE(services_.http.requests().isEmpty());

    // With the setting on, the strip shows even though the offer was dismissed.
    turnOn();
    EXPECT_TRUE(reaches("showing"));
}

TEST_F(PlaylistSuggestionsTest, turnOnDismissesTheOfferForGoodAndStartsTheSearch) {
    app::PlaylistSuggestionsModel& block = model();
    // One call has two effects on the settings: suggestions go on and the offer is marked as
    // dismissed. The second shows when the setting goes off again below, where the state is
    // "hidden" and not "offer".
    block.turnOn();
    ASSERT_TRUE(kstest::runUntil([&] { return settings_.suggestOnline(); }));
    EXPECT_TRUE(settings_.suggestOfferHidden());
    ASSERT_TRUE(reaches("showing"));
    run(settings_.setSuggestOnline(false));
    EXPECT_EQ(block.state(), QStringLiteral("hidden")) << "the offer does not come back";
}

TEST_F(PlaylistSuggestionsTest, theSearchGoesFromWaitingToCardsThatGainTheirAlbum) {
    // Holds back the answer with the similar artists, so that "searching" can still be seen after
    // the model is made. Without the delay the cards could come first.
    services_.similarDelayMs = 200;
    turnOn();
    app::PlaylistSuggestionsModel& block = model();
    EXPECT_EQ(block.state(), QStringLiteral("searching"));
    // The order can't come from raw scores compared across seeds: Willow has 300 and Hazel 100,
    // and even half of Willow's score, 150, would put it first. Hazel in second place shows that a
    // score counts within its own seed.
    ASSERT_TRUE(reaches("showing"));
    // Owned Oak is in the library; the seeds are left out; Alder's first pick halves its pull, so
    // Birch's Hazel comes before Alder's Willow.
    EXPECT_EQ(cardNames(), (QStringList{"Spruce", "Hazel", "Willow"}));
    // The cards show before their albums are known, and the title is filled in by a later answer,
    // so it needs a wait of its own.
    ASSERT_TRUE(kstest::runUntil([&] { return block.cards()->rows().front().albumTitle.has_value(); }));
    const QModelIndex first = block.cards()->index(0);
    // The album title is added after a dot once it is known. Hazel has no album on the server and
    // keeps the short form.
    EXPECT_EQ(first.data(app::SuggestionCards::subtitleRole).toString(), QStringLiteral("Like Alder · Needles"));
    EXPECT_EQ(block.cards()->index(1).data(app::SuggestionCards::subtitleRole).toString(), QStringLiteral("Like Birch"));
    // The cover's address must start with the local server's own, which proves that the cover
    // client was pointed at it too.
    EXPECT_TRUE(first.data(app::SuggestionCards::coverRole).toString().startsWith(services_.http.url(QStringLiteral("/caa")).toString()));
}

TEST_F(PlaylistSuggestionsTest, aFailedSearchShowsItsMessageAndTryAgainSearchesAfresh) {
    // Both seeds stay busy through their three tries.
    services_.http.failNext(QStringLiteral("/lb/similar-artists/json"), SuggestionServer::Reply::withStatus(503), 6);
    // The six failures are two seeds times three tries. With five, the last try of one seed would
    // get through and the search would not fail; after six they are used up, so the retry further
    // down gets real answers.
    turnOn();
    app::PlaylistSuggestionsModel& block = model();
    ASSERT_TRUE(reaches("failed"));
    EXPECT_EQ(block.errorText(), QStringLiteral("ListenBrainz is busy. Try again in a minute."));
    block.retry();
    // Checked without a wait: retry must change the state and drop the old message before it
    // returns, or the failure would stay on screen during the new search.
    EXPECT_EQ(block.state(), QStringLiteral("searching"));
    EXPECT_TRUE(block.errorText().isEmpty());
    EXPECT_TRUE(reaches("showing"));
}

TEST_F(PlaylistSuggestionsTest, anAnswerWithNothingNewIsTheEmptyState) {
    // The seeds can still be looked up, but neither has a similar artist. The search succeeds with
    // no cards, which is a state apart from "failed" and "hidden".
    services_.similar.clear();
    turnOn();
    // Called for its effect alone; reaches() reads the model from the fixture.
    model();
    EXPECT_TRUE(reaches("empty"));
}

TEST_F(PlaylistSuggestionsTest, aPlaylistOfPlaceholderArtistsHasNoSeedsAndShowsNothing) {
    turnOn();
    app::PlaylistSuggestionsModel& block =
        model({playlistTrackBy("t1", "Various Artists"), playlistTrackBy("t2", "VA"), playlistTrackBy("t3", "Unknown Artist"),
               playlistTrackBy("t4", "unknown"), playlistTrackBy("t5", "Various")});
    // With no seeds there is nothing to ask for, so the state is "hidden" with the setting on and
    // also with it off, where a playlist with seeds would show the offer.
    EXPECT_TRUE(block.seeds().isEmpty());
    EXPECT_EQ(block.state(), QStringLiteral("hidden"));
    EXPECT_FALSE(block.searching());
    run(settings_.setSuggestOnline(false));
    EXPECT_EQ(block.state(), QStringLiteral("hidden")) << "nor the offer";
    EXPECT_TRUE(services_.http.requests().isEmpty());
}

TEST_F(PlaylistSuggestionsTest, theSeedsAreTheFoldedMostFrequentArtistsAndOwnedNamesIncludeTheLibrarys) {
    const QList<ks::Track> tracks = {playlistTrackBy("t1", "The Birch feat. Moss"), playlistTrackBy("t2", "Alder", QStringLiteral("Elm Choir")),
                                     playlistTrackBy("t3", "alder")};
    // Folding ignores case, drops a leading "The" and, for seeds, cuts the featured artist.
    // "Alder" and "alder" count as one artist with two tracks and come before "birch" with one.
    // The album artist Elm Choir is no seed.
    EXPECT_EQ(app::PlaylistSuggestionsModel::seedsOf(tracks), (QStringList{"alder", "birch"}));
    // Owned names keep the whole credit, "birch feat moss", and include the album artist, since
    // they answer a different question: which artists the playlist already has.
    EXPECT_EQ(app::PlaylistSuggestionsModel::namesOf(tracks),
              (QSet<QString>{"birch feat moss", "alder", "elm choir"}));
    app::PlaylistSuggestionsModel& block = model(tracks);
    // The library's artists are added to the names from the tracks, folded in the same way: "Owned
    // Oak" becomes "owned oak".
    EXPECT_EQ(run(block.owned()), (QSet<QString>{"birch feat moss", "alder", "elm choir", "owned oak"}));

    // A failing artist listing leaves the tracks' own names.
    source_.failOn(QStringLiteral("artists"), QStringLiteral("The server is away."));
    EXPECT_EQ(run(block.owned()), (QSet<QString>{"birch feat moss", "alder", "elm choir"}));
}

TEST_F(PlaylistSuggestionsTest, aNewListOfTracksRestartsTheSearchOnlyWhenItsSeedsChange) {
    turnOn();
    app::PlaylistSuggestionsModel& block = model();
    ASSERT_TRUE(reaches("showing"));
    // The baseline for the counts below: one lookup for each of the two seeds.
    ASSERT_EQ(seedLookups(), 2);

    // One of Alder's two rows goes: Alder still leads, Birch follows.
    block.setTracks({playlistTrackBy("t1", "Alder"), playlistTrackBy("t3", "Birch")});
    // Alder and Birch now have one track each, and the tie keeps the order in which they appear,
    // so the seeds are the same list as before. The state is read at once because even a brief
    // "searching" would make the cards flicker.
    EXPECT_EQ(block.state(), QStringLiteral("showing"));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(seedLookups(), 2);

    // The order of the seeds changes: a new search.
    block.setTracks({playlistTrackBy("t3", "Birch"), playlistTrackBy("t4", "Birch"), playlistTrackBy("t1", "Alder")});
    // Birch now has two tracks and Alder one, so the same two seeds come in the other order. That
    // is enough for a new search, as the order weighs in the ranking.
    EXPECT_EQ(block.state(), QStringLiteral("searching"));
    ASSERT_TRUE(reaches("showing"));
    EXPECT_EQ(seedLookups(), 2) << "the seeds' artists are kept from the first search";
    EXPECT_EQ(block.seeds(), (QStringList{"birch", "alder"}));
}

TEST_F(PlaylistSuggestionsTest, turningTheSettingOffCancelsTheSearchAndOnAgainStartsAFreshOne) {
    // Long enough for the search to be under way when the setting goes off.
    services_.similarDelayMs = 300;
    turnOn();
    app::PlaylistSuggestionsModel& block = model();
    ASSERT_TRUE(block.searching());
    run(settings_.setSuggestOnline(false));
    // The cancel is complete as soon as the setting is saved: no search, no suggestions, and the
    // offer again, because nobody has dismissed it in this test.
    EXPECT_FALSE(block.searching());
    EXPECT_FALSE(block.suggestions());
    EXPECT_EQ(block.state(), QStringLiteral("offer"));
    // The cancelled search's answer never shows.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(700));
    EXPECT_FALSE(block.suggestions());
    EXPECT_EQ(block.cards()->rowCount(), 0);

    services_.similarDelayMs = 0;
    // Taken as a baseline because the cancelled search may already have sent its lookups. The two
    // added later show that switching off also forgets the seeds' artists, while a change of
    // tracks keeps them.
    const int before = seedLookups();
    turnOn();
    EXPECT_TRUE(reaches("showing"));
    EXPECT_EQ(seedLookups(), before + 2) << "a fresh search";
}

TEST_F(PlaylistSuggestionsTest, theMenuOffersMusicBrainzPagesAndListeningLinksOnceTheyAreLookedUp) {
    // The album has pages on two of the four services in the menu, Spotify and YouTube Music, so
    // that the other two must fall back to a search.
    services_.pages.insert(QStringLiteral("rg-1"), {QStringLiteral("https://open.spotify.com/album/n1"),
                                                    QStringLiteral("https://music.youtube.com/browse/MPREb_n1")});
    // Keeps the lookup open long enough for the first menu to be built while the links are still
    // unknown.
    services_.pagesDelayMs = 200;
    const app::Suggestion spruce{QStringLiteral("s-1"), QStringLiteral("Spruce"), QStringLiteral("Alder"),
                                 QStringLiteral("Needles"), QStringLiteral("rg-1"), std::nullopt};
    app::SuggestionPages pages(&services_.finder(), spruce);
    // Reads the right-hand texts of the four services. The first four entries are skipped: two
    // MusicBrainz pages, the divider and the heading.
    const auto trailing = [](const QList<app::FxMenuEntry>& entries) {
        QStringList shown;
        for (const app::FxMenuEntry& entry : entries.mid(4)) shown << (entry.trailingBusy ? QStringLiteral("…") : entry.trailingText);
        return shown;
    };
    QList<app::FxMenuEntry> entries = app::PlaylistSuggestionsModel::menuEntries(spruce, &pages, &services_.finder());
    QStringList labels;
    for (const app::FxMenuEntry& entry : entries) labels << (entry.divider ? QStringLiteral("—") : entry.label);
    EXPECT_EQ(labels, (QStringList{"Open Spruce on MusicBrainz", "Open Needles on MusicBrainz", "—", "Listen on", "Spotify",
                                   "Tidal", "Apple Music", "YouTube Music"}));
    EXPECT_TRUE(entries.at(3).header);
    EXPECT_EQ(trailing(entries), (QStringList{"…", "…", "…", "…"}));

    // The spy is in place before the answer, which the server holds for 200 ms, so the signal
    // can't slip by unseen.
    QSignalSpy found(&pages, &app::SuggestionPages::changed);
    ASSERT_TRUE(found.wait(5000));
    // The entries are values built from what was known at the call, so the menu has to be asked
    // for again after the links arrive. A service with a page of its own then has no text, one
    // without shows "Search".
    entries = app::PlaylistSuggestionsModel::menuEntries(spruce, &pages, &services_.finder());
    EXPECT_EQ(trailing(entries), (QStringList{"", "Search", "Search", ""}));

    // Must exist before the first tap, or the addresses would go to the real browser of the
    // machine.
    BrowserSpy browser;
    entries.at(0).onTap();
    entries.at(1).onTap();
    entries.at(4).onTap(); // Spotify: the album page
    entries.at(5).onTap(); // Tidal: a search
    // Waits for all four addresses, since a tap need not have opened its page by the time it
    // returns. The two service links are then looked up by content and not by position.
    ASSERT_TRUE(kstest::runUntil([&] { return browser.opened.size() == 4; }));
    EXPECT_EQ(browser.opened.at(0), QUrl(QStringLiteral("https://musicbrainz.org/artist/s-1")));
    EXPECT_EQ(browser.opened.at(1), QUrl(QStringLiteral("https://musicbrainz.org/release-group/rg-1")));
    EXPECT_TRUE(browser.opened.contains(QUrl(QStringLiteral("https://open.spotify.com/album/n1"))));
    const auto tidal = std::find_if(browser.opened.begin(), browser.opened.end(),
                                    [](const QUrl& url) { return url.host() == QLatin1String("listen.tidal.com"); });
    ASSERT_NE(tidal, browser.opened.end());
    // The search text is the artist and the album together. It is compared decoded, so the test
    // doesn't depend on how the space is written in the address.
    EXPECT_EQ(QUrlQuery(*tidal).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("Spruce Needles"));
}

TEST_F(PlaylistSuggestionsTest, aSuggestionWithoutAnAlbumOffersNoAlbumPageAndSearchesEverywhere) {
    // The empty fields are the album's title, its id and the last field: the state of a card whose
    // album was not found.
    const app::Suggestion willow{QStringLiteral("s-2"), QStringLiteral("Willow"), QStringLiteral("Alder"), {}, {}, {}};
    app::SuggestionPages pages(&services_.finder(), willow);
    // The pages get a value here as well, though there is no album to look up. If they stayed
    // unset, the services would show as busy for good.
    ASSERT_TRUE(kstest::runUntil([&] { return pages.pages().has_value(); }));
    const QList<app::FxMenuEntry> entries = app::PlaylistSuggestionsModel::menuEntries(willow, &pages, &services_.finder());
    // Seven entries are one MusicBrainz page, the divider, the heading and four services; the
    // album's page is left out and not shown disabled.
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(entries.at(0).label, QStringLiteral("Open Willow on MusicBrainz"));
    EXPECT_TRUE(entries.at(1).divider);
    for (const app::FxMenuEntry& entry : entries.mid(3)) EXPECT_EQ(entry.trailingText, QStringLiteral("Search")) << entry.label.toStdString();
    // Without an album id there is nothing to ask about, so no request for a release group may be
    // sent.
    EXPECT_EQ(services_.requestsUnder(QStringLiteral("/mb/ws/2/release-group/")), 0);
}

TEST(WebLinks, onlyWebAddressesAreOpened) {
    BrowserSpy browser;
    struct Case {
        const char* address;
        bool opens;
    };
    // An address needs both a web scheme and a host: "https:no-host" has the scheme and is still
    // refused, and the other schemes are refused whatever follows them.
    const Case cases[] = {
        {"https://musicbrainz.org/artist/x", true},
        {"http://example.org/a?b=c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"spotify:album:1", false},
        {"https:no-host", false},
        {"", false},
    };
    for (const Case& c : cases) {
        browser.opened.clear();
        const QUrl url(QString::fromLatin1(c.address));
        // The result and the spy are checked apart, so an address that is opened while the call
        // reports false fails as well.
        EXPECT_EQ(app::openWebAddress(url), c.opens) << c.address;
        EXPECT_EQ(browser.opened.size(), c.opens ? 1 : 0) << c.address;
    }
}

} // namespace

#include "playlist_suggestions_test.moc"
