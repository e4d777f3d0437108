// The suggestions block and its peek in a real window, hosted alone as a playlist page hosts
// them, over the real clients (the services played by a server on 127.0.0.1), a real combined
// library, real settings and a real preview player: the offer, the states of the search, the
// strip of cards with hostile names, the card menu and the peek with its previews.
#include "app/playback/preview_player.h"
#include "app/theme/fx_fonts.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/peeks/peek_route.h"
#include "app/ui/library/playlist/playlist_suggestions_model.h"
#include "app/ui/library/peeks/suggestion_peek_model.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/app/ui/library/peeks/suggestions_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQuickItem>
#include <QTest>
#include "tests/support/app_qml_plugin.h"

#include <gtest/gtest.h>

namespace {

using kstest::QmlScene;
using kstest::SuggestionServer;
using Song = SuggestionServer::Song;

// The prefix of 46 characters and 250 unbroken x's make 296. The run of x has no space to wrap at,
// so a text item that neither elides nor breaks inside words would spill out of its card.
const QString longName = QStringLiteral("The Extraordinarily Long-Winded Collective of ") + QString(250, QLatin1Char('x'));
const QString rightToLeft = QStringLiteral("فرقة الموسيقى العربية");
// Shown as rich text this would lose its tags and turn &amp; into a plain ampersand, so a title
// that still equals this string has not been interpreted on the way.
const QString htmlLooking = QStringLiteral("<b>Bold</b> &amp; <i>Italic</i>");

// Only geometry and a null storeTree are set here. The block gets its pages, clients, player and
// tracks from show(), once the scene exists.
const QString scene = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Kestrand
Rectangle {
    width: 1000; height: 1000
    color: Fx.panel
    PlaylistSuggestions {
        objectName: "block"
        y: 16
        width: parent.width
        storeTree: null
    }
}
)");

// A click as the window gets it from the pointer; never taken for the second half of a double click
// with the click before it.
void clickOnce(QmlScene& scene, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    (void)kstest::runUntil([] { return false; }, std::chrono::milliseconds(400));
    // The wait before this has a condition that never holds, so it spends its whole 400 ms. The
    // move then puts the pointer over the target before the press, as a real pointer would be.
    QTest::mouseMove(&scene.window(), at.toPoint());
    QTest::mouseClick(&scene.window(), button, Qt::NoModifier, at.toPoint());
}

// Builds a track with just an id, a title and an artist name: byArtist("t1", "Alder") has the id
// "f~t1" and the title "Song t1". It carries no artist id, so a search has to start from the name,
// which must be a key of services_.seedIds to lead anywhere.
ks::Track byArtist(const QString& id, const QString& artist) {
    ks::Track track;
    track.id = QStringLiteral("f~") + id;
    track.title = QStringLiteral("Song ") + id;
    track.artistName = artist;
    return track;
}

// Each test puts the settings and server answers in place, calls show(), waits for a state with
// reaches() and then reads the window. The helpers that look into the scene use scene_ unchecked,
// so show() has to come before them.
class SuggestionsScreenTest : public kstest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The theme's fonts are in before the first text is laid out, as at the program's start.
        app::FxFonts::ensureLoaded();
        // PeekMemory is shared by the whole process while the clock belongs to this fixture, so
        // TearDown must take the pointer back before the fixture dies.
        app::PeekMemory::shared().setClock(&clock_);
        pages_ = std::make_unique<app::LibraryPages>(context_, nullptr);
        preview_ = std::make_unique<app::PreviewPlayer>(service());
        // The answers form a chain: the name Alder leads to a-1, a-1 to the six similar artists,
        // an artist id to its album, and artist plus album name to an iTunes album number with its
        // songs.
        services_.seedIds = {{QStringLiteral("Alder"), QStringLiteral("a-1")}};
        // The scores fall from 900 to 400, and the tests pick cards by that order: card 0 is
        // Spruce, card 1 the long name and card 3 the HTML-looking one. A change to the scores or
        // the order moves those indices.
        services_.similar.insert(QStringLiteral("a-1"), {{QStringLiteral("s-1"), QStringLiteral("Spruce"), 900},
                                                         {QStringLiteral("s-2"), longName, 800},
                                                         {QStringLiteral("s-3"), rightToLeft, 700},
                                                         {QStringLiteral("s-4"), htmlLooking, 600},
                                                         {QStringLiteral("s-5"), QStringLiteral("Willow"), 500},
                                                         {QStringLiteral("s-6"), QStringLiteral("Hazel"), 400}});
        // Just s-1, s-2 and s-4 get an album here. A test that waits for the album title of
        // another card would wait in vain.
        services_.albums.insert(QStringLiteral("s-1"), {QStringLiteral("rg-1"), QStringLiteral("Needles")});
        services_.albums.insert(QStringLiteral("s-2"), {QStringLiteral("rg-2"), longName});
        services_.albums.insert(QStringLiteral("s-4"), {QStringLiteral("rg-4"), htmlLooking});
        needle_ = services_.clip(QStringLiteral("needle.wav"), kstest::toneFile(dir_.path(), QStringLiteral("needle"), 20));
        // Spruce's Needles is the one album the iTunes side knows. The album of the long-named
        // artist has no entry, which is what the hostile peek test relies on.
        services_.itunesAlbums.insert({QStringLiteral("Spruce"), QStringLiteral("Needles")}, 7);
        QList<Song> songs = {Song{QStringLiteral("Needle"), 1, 1, 30000, needle_},
                             Song{longName, 2, 1, 245000, QString()},
                             Song{rightToLeft, 3, 1, 61000, QString()},
                             Song{htmlLooking, 4, 1, std::nullopt, QString()}};
        // Adds Ring 5 to Ring 10 to the four songs above, ten in all. The height expected of the
        // peek's track list depends on there being more songs than fit.
        for (int i = 5; i <= 10; ++i) songs.append(Song{QStringLiteral("Ring %1").arg(i), i, 1, 100000 + i * 1000, QString()});
        services_.itunesSongs.insert(7, songs);
    }
    // Takes things down from the window inwards: the menu, the peek, the block, the scene, and
    // only then the player and pages that the block was given as plain pointers. Reversing this
    // would leave live QML pointing at destroyed objects. The null checks cover a test that ended
    // before show() or a SetUp that stopped early.
    void TearDown() override {
        FxMenuHostClose();
        // The peek goes first, with its pictures, while the window still draws.
        if (scene_ && scene_->item(QStringLiteral("peekCard"))) {
            scene_->keyClick(Qt::Key_Escape);
            // Escape only starts the closing. The wait lets the card really leave the scene before
            // the block is deleted.
            kstest::runUntil([&] { return !scene_->item(QStringLiteral("peekCard")); });
        }
        if (scene_) {
            // The block is deleted by hand while the engine and the objects it points to are still
            // alive. Sending the deferred deletes at once clears what was queued with deleteLater,
            // and the frame after it lets the window draw without them.
            delete scene_->item(QStringLiteral("block"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            scene_->waitForFrame();
        }
        scene_.reset();
        app::PeekMemory::shared().setClock(nullptr);
        // Disposing is a coroutine, so it is run to its end before the player is destroyed.
        if (preview_) run(preview_->dispose());
        preview_.reset();
        pages_.reset();
        LibraryTest::TearDown();
    }
    // The menu host is a single shared instance, so a menu left open by one test, as the card menu
    // test does, would otherwise still be there in the next.
    static void FxMenuHostClose() { app::FxMenuHost::instance().closeCurrent(); }

    // Opens the window and wires the block. Settings that decide the first state, such as
    // suggestOnline, must be set before this call. A failed ASSERT in here leaves only this
    // helper, and the test goes on to its next line.
    void show(const QList<ks::Track>& tracks = {byArtist("t1", "Alder"), byArtist("t2", "Alder")}) {
        scene_ = std::make_unique<QmlScene>(scene, QSize(1000, 1000),
                                            [](QQmlEngine& engine) { app::FxArtImages::shared().install(engine); });
        QQuickItem* block = scene_->item(QStringLiteral("block"));
        ASSERT_TRUE(block);
        block->setProperty("pages", QVariant::fromValue(pages_.get()));
        block->setProperty("finder", QVariant::fromValue<QObject*>(&services_.finder()));
        block->setProperty("previews", QVariant::fromValue<QObject*>(&services_.previews()));
        block->setProperty("previewPlayer", QVariant::fromValue<QObject*>(preview_.get()));
        QVariantList maps;
        for (const ks::Track& track : tracks) maps << app::trackMap(track);
        // The tracks go in last, so the pages, finder, previews and player are already in place
        // when the block learns what to look for.
        block->setProperty("tracks", maps);
        scene_->waitForFrame();
    }
    // The model is made inside the block, so it is looked up among the block's children each time.
    // The result is null when the block is not in the scene.
    app::PlaylistSuggestionsModel* model() const {
        QQuickItem* block = scene_->item(QStringLiteral("block"));
        return block ? block->findChild<app::PlaylistSuggestionsModel*>() : nullptr;
    }
    // Waits for the model to report the state and returns false when the time runs out, so callers
    // wrap it in ASSERT_TRUE. A state that passes quickly can be missed, which is why one test
    // slows the server down.
    bool reaches(const char* state) {
        return kstest::runUntil([&] { return model() && model()->state() == QLatin1String(state); });
    }
    // An item counts as shown when it exists, is visible together with its parents and has some
    // width. An item squeezed to zero width is therefore not shown, even if its visible flag is
    // true.
    bool shown(const QString& name) const {
        QQuickItem* item = scene_->item(name);
        return item && item->isVisible() && item->width() > 0;
    }
    QString text(const QString& name) const { return scene_->property(name, "text").toString(); }
    // Waits for the cards and their pictures, then for a frame.
    void settle() {
        // Looks at the first card alone: once its cover has a value the wait ends, even if later
        // cards are still being filled in. Tests that need the second card's album wait for that
        // themselves. The model is not checked for null, so reaches() has to succeed first.
        ASSERT_TRUE(kstest::runUntil([&] {
            return model()->cards()->rowCount() > 0 && model()->cards()->rows().front().coverUrl.has_value();
        }));
        // The condition never holds, so this is a plain 300 ms of running events, time for
        // pictures to load and be drawn.
        kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
        scene_->waitForFrame();
    }
    // The peek's model lives under its card, so this is null until a peek opens and again once it
    // has closed. Waits have to test the pointer before asking for its state.
    app::SuggestionPeekModel* peek() const {
        QQuickItem* card = scene_->item(QStringLiteral("peekCard"));
        return card ? card->findChild<app::SuggestionPeekModel*>() : nullptr;
    }

    // Declared before the other members here, so it is destroyed after them, and the finder and
    // previews it hands out outlast whatever uses them.
    SuggestionServer services_;
    std::unique_ptr<app::LibraryPages> pages_;
    std::unique_ptr<app::PreviewPlayer> preview_;
    std::unique_ptr<QmlScene> scene_;
    // What clip() returned for the tone file. The same value goes into the song Needle and is
    // later asked of the player, which ties the clicked row to the clip being played.
    QString needle_;
};

TEST_F(SuggestionsScreenTest, theOfferAsksFirstAndTurnOnShowsTheStrip) {
    show();
    ASSERT_TRUE(reaches("offer"));
    scene_->waitForFrame();
    ASSERT_TRUE(shown(QStringLiteral("suggestionOffer")));
    QQuickItem* offer = scene_->item(QStringLiteral("suggestionOffer"));
    EXPECT_DOUBLE_EQ(offer->width(), 640);
    EXPECT_DOUBLE_EQ(offer->mapToScene(QPointF(0, 0)).x(), 24);
    EXPECT_EQ(text(QStringLiteral("suggestionOfferTitle")), QStringLiteral("Find music like this playlist"));
    EXPECT_EQ(text(QStringLiteral("suggestionOfferText")), app::PlaylistSuggestionsModel::offerText());
    EXPECT_FALSE(shown(QStringLiteral("suggestionFound")));
    // Until the offer is accepted nothing may go out to the services, so the server must have seen
    // no request at all.
    EXPECT_TRUE(services_.http.requests().isEmpty());
    scene_->save(QStringLiteral("playlist_suggestions_offer"));

    clickOnce(*scene_, scene_->centreOf(scene_->item(QStringLiteral("suggestionTurnOn"))));
    // One click changes two settings: searching online is turned on and the offer is marked
    // hidden. Both are waited for, as they need not be stored by the time the click returns.
    ASSERT_TRUE(kstest::runUntil([&] { return settings_.suggestOnline() && settings_.suggestOfferHidden(); }));
    ASSERT_TRUE(reaches("showing"));
    scene_->waitForFrame();
    EXPECT_FALSE(shown(QStringLiteral("suggestionOffer")));
    EXPECT_TRUE(shown(QStringLiteral("suggestionStrip")));
}

TEST_F(SuggestionsScreenTest, theStripShowsOneCardPerSuggestionWithHostileNamesAsPlainText) {
    // Turning the setting on before show() skips the offer, so the block goes straight to
    // searching.
    run(settings_.setSuggestOnline(true));
    show();
    ASSERT_TRUE(reaches("showing"));
    settle();
    // Album titles arrive after the cards themselves, and settle() has only looked at the first
    // card, so the second card's album needs its own wait.
    ASSERT_TRUE(kstest::runUntil([&] { return model()->cards()->rows().at(1).albumTitle.has_value(); }));
    scene_->waitForFrame();
    EXPECT_EQ(text(QStringLiteral("suggestionHeading")), QStringLiteral("Not in your library yet"));
    QQuickItem* strip = scene_->item(QStringLiteral("suggestionStrip"));
    EXPECT_DOUBLE_EQ(strip->height(), 218);
    const QList<QQuickItem*> cards = scene_->items(QStringLiteral("suggestionCard"));
    // Six artists are offered but only four cards are required. Cards start at 24 and repeat every
    // 190, so the sixth would begin at 974 in a window 1000 wide. Index 3 is the highest used
    // below.
    ASSERT_GE(cards.size(), 4);
    EXPECT_DOUBLE_EQ(cards.at(0)->width(), 168);
    EXPECT_DOUBLE_EQ(cards.at(0)->mapToScene(QPointF(0, 0)).x(), 24);
    // The second card starts at 214: the left margin of 24, one card of 168 and a gap of 22.
    EXPECT_DOUBLE_EQ(cards.at(1)->mapToScene(QPointF(0, 0)).x(), 24 + 168 + 22);
    // The subtitle joins the seed artist from the playlist, Alder, with the suggested artist's
    // album, Needles.
    EXPECT_EQ(cards.at(0)->property("subtitle").toString(), QStringLiteral("Like Alder · Needles"));
    EXPECT_EQ(cards.at(3)->property("title").toString(), htmlLooking);
    // The card's text stays inside its card.
    for (QQuickItem* card : cards)
        for (QQuickItem* child : card->childItems())
            EXPECT_LE(child->width(), card->width() + 0.5) << card->property("title").toString().left(20).toStdString();
    scene_->save(QStringLiteral("playlist_suggestions_strip"));
}

TEST_F(SuggestionsScreenTest, searchingFailedAndEmptyShowTheirLines) {
    // Answers are kept once found: the failure comes first, then the search that finds them.
    run(settings_.setSuggestOnline(true));
    // The failure is queued before show() because the search starts there. It is spent on the
    // first request, so the retry further down gets the real answer.
    services_.http.failNext(QStringLiteral("/lb/similar-artists/json"), SuggestionServer::Reply::withStatus(502));
    show();
    ASSERT_TRUE(reaches("failed"));
    scene_->waitForFrame();
    EXPECT_EQ(text(QStringLiteral("suggestionStatusText")), QStringLiteral("ListenBrainz answered 502."));
    ASSERT_TRUE(shown(QStringLiteral("suggestionRetry")));
    scene_->save(QStringLiteral("playlist_suggestions_failed"));

    // Without a delay the answer could arrive before the test sees the searching state. 400 ms
    // holds it long enough to read the line and save the picture.
    services_.similarDelayMs = 400;
    clickOnce(*scene_, scene_->centreOf(scene_->item(QStringLiteral("suggestionRetry"))));
    ASSERT_TRUE(reaches("searching"));
    scene_->waitForFrame();
    EXPECT_EQ(text(QStringLiteral("suggestionStatusText")), QStringLiteral("Looking for artists like these…"));
    EXPECT_FALSE(shown(QStringLiteral("suggestionRetry")));
    scene_->save(QStringLiteral("playlist_suggestions_searching"));
    ASSERT_TRUE(reaches("showing"));

    // A playlist whose artist ListenBrainz knows nothing like.
    services_.similarDelayMs = 0;
    // Birch has an id but no entry in services_.similar. The search therefore succeeds and finds
    // nothing, which has to end as empty and not as failed.
    services_.seedIds.insert(QStringLiteral("Birch"), QStringLiteral("b-2"));
    model()->setTracks({byArtist("t3", "Birch")});
    ASSERT_TRUE(reaches("empty"));
    scene_->waitForFrame();
    EXPECT_EQ(text(QStringLiteral("suggestionStatusText")), QStringLiteral("ListenBrainz knows no artists like these that you don't have."));
    scene_->save(QStringLiteral("playlist_suggestions_empty"));
}

TEST_F(SuggestionsScreenTest, theFailuresOfTheServicesShowTheirOwnSentences) {
    run(settings_.setSuggestOnline(true));
    // One failure and the sentence it must produce. The scene string serves both as the trace in a
    // failing run and as the name of the saved picture.
    struct Case {
        const char* scene;
        QString path;
        SuggestionServer::Reply reply;
        int times;
        QString message;
    };
    // The path decides which service fails: the first case spoils the ListenBrainz lookup, the
    // other two the MusicBrainz one before it. A status code names the service that sent it, while
    // a dropped connection names both. Each failure is queued three times, so a request sent again
    // meets it too.
    const QList<Case> cases = {
        {"playlist_suggestions_failed_busy", QStringLiteral("/lb/similar-artists/json"), SuggestionServer::Reply::withStatus(429), 3,
         QStringLiteral("ListenBrainz is busy. Try again in a minute.")},
        {"playlist_suggestions_failed_musicbrainz", QStringLiteral("/mb/ws/2/artist"), SuggestionServer::Reply::withStatus(503), 3,
         QStringLiteral("MusicBrainz is busy. Try again in a minute.")},
        {"playlist_suggestions_failed_unreachable", QStringLiteral("/mb/ws/2/artist"), SuggestionServer::Reply::dropped(), 3,
         QStringLiteral("Could not reach MusicBrainz or ListenBrainz. Check your connection.")},
    };
    int n = 0;
    for (const Case& one : cases) {
        SCOPED_TRACE(one.scene);
        // A seed of its own each time, so that nothing is answered from before. (The network
        // layer tries a dropped request again once on a new connection.)
        const QString artist = QStringLiteral("Seed %1").arg(++n);
        services_.seedIds.insert(artist, QStringLiteral("seed-%1").arg(n));
        services_.http.failNext(one.path, one.reply, one.times);
        // The first case opens the window and the later ones give the open model new tracks, so
        // this also covers one failure line being replaced by another.
        if (n == 1) show({byArtist("t1", artist)});
        else model()->setTracks({byArtist(QStringLiteral("t%1").arg(n), artist)});
        ASSERT_TRUE(reaches("failed"));
        scene_->waitForFrame();
        EXPECT_EQ(text(QStringLiteral("suggestionStatusText")), one.message);
        scene_->save(QString::fromLatin1(one.scene));
    }
}

TEST_F(SuggestionsScreenTest, aSecondaryClickOpensTheCardsMenuWhoseListeningEntriesFillIn) {
    run(settings_.setSuggestOnline(true));
    // Needles, the album of the first card, gets a page on one service only. The other listening
    // entries must cope without one.
    services_.pages.insert(QStringLiteral("rg-1"), {QStringLiteral("https://open.spotify.com/album/n1")});
    // The delay keeps the lookups pending while the menu opens, so that its spinners can be
    // counted.
    services_.pagesDelayMs = 300;
    show();
    ASSERT_TRUE(reaches("showing"));
    settle();
    QQuickItem* card = scene_->items(QStringLiteral("suggestionCard")).front();
    clickOnce(*scene_, scene_->centreOf(card), Qt::RightButton);
    // The menu's lines, read from the window: spinners while the album pages are looked up.
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->items(QStringLiteral("menuLineBusy")).size() == 4; }));
    // Four lines start out busy. When the spinners are gone, the one with a page has no figure and
    // the other three show "Search", which gives the count of three below.
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->items(QStringLiteral("menuLineBusy")).isEmpty(); }));
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->items(QStringLiteral("menuLineFigure")).size() == 3; }))
        << "the menu stays open while its entries fill in";
    QStringList figures;
    for (QQuickItem* figure : scene_->items(QStringLiteral("menuLineFigure"))) figures << figure->property("text").toString();
    EXPECT_EQ(figures, (QStringList{"Search", "Search", "Search"}));
    scene_->waitForFrame();
    scene_->save(QStringLiteral("playlist_suggestions_menu"));
}

TEST_F(SuggestionsScreenTest, aCardOpensItsPeekWhosePreviewStopsWhenThePeekCloses) {
    run(settings_.setSuggestOnline(true));
    show();
    ASSERT_TRUE(reaches("showing"));
    settle();
    clickOnce(*scene_, scene_->centreOf(scene_->items(QStringLiteral("suggestionCard")).front()));
    ASSERT_TRUE(kstest::runUntil([&] { return peek() && peek()->state() == QStringLiteral("ready"); }));
    // Ten tracks exist but eight rows are enough here, since a list need not build rows that are
    // scrolled out of sight.
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->items(QStringLiteral("suggestionRow")).size() >= 8; }));
    EXPECT_EQ(text(QStringLiteral("suggestionTitle")), QStringLiteral("Needles"));
    EXPECT_EQ(text(QStringLiteral("suggestionLine")), QStringLiteral("Spruce · 1998"));
    QQuickItem* tracks = scene_->item(QStringLiteral("suggestionTracks"));
    EXPECT_DOUBLE_EQ(tracks->height(), 356) << "ten tracks: eight and a half rows show";
    EXPECT_TRUE(shown(QStringLiteral("suggestionApple")));
    EXPECT_DOUBLE_EQ(scene_->item(QStringLiteral("peekCard"))->width(), 380);

    clickOnce(*scene_, scene_->centreOf(scene_->items(QStringLiteral("suggestionRow")).front()));
    // Two things must hold: the player has taken the clicked song's clip and has finished loading
    // it. The row's playing mark is checked separately, because it reaches the peek's rows by way
    // of the model.
    ASSERT_TRUE(kstest::runUntil([&] { return preview_->isFor(needle_) && !preview_->loading(); }));
    ASSERT_TRUE(kstest::runUntil([&] { return peek()->rows().front().toMap().value("playing").toBool(); }));
    // Waits for the card to be fully opaque, or the saved picture would catch it half faded in.
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->item(QStringLiteral("peekCard"))->opacity() >= 1; }));
    scene_->waitForFrame();
    scene_->save(QStringLiteral("suggestion_peek"));

    scene_->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(kstest::runUntil([&] { return !scene_->item(QStringLiteral("peekCard")); }));
    // An empty key means the player holds no clip any more. It is waited for, as the player may
    // let go a little after the card has left the scene.
    EXPECT_TRUE(kstest::runUntil([&] { return !preview_->key(); }));
}

TEST_F(SuggestionsScreenTest, thePeekOfAHostileAlbumKeepsItsTextsInsideTheCard) {
    run(settings_.setSuggestOnline(true));
    // iTunes has no album for this artist, so the peek's three rows come from this release. They
    // carry the same hostile names as the artists, and the last has no length.
    services_.releases.insert(QStringLiteral("rg-2"), {Song{longName, 1, 1, 30000, {}}, Song{rightToLeft, 1, 2, 60000, {}},
                                                       Song{htmlLooking, 2, 2, std::nullopt, {}}});
    show();
    ASSERT_TRUE(reaches("showing"));
    // The click goes to the second card, and its peek needs the album, so the title has to be
    // there first.
    ASSERT_TRUE(kstest::runUntil([&] { return model()->cards()->rows().at(1).albumTitle.has_value(); }));
    settle();
    clickOnce(*scene_, scene_->centreOf(scene_->items(QStringLiteral("suggestionCard")).at(1)));
    ASSERT_TRUE(kstest::runUntil([&] { return peek() && peek()->state() == QStringLiteral("ready"); }));
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->items(QStringLiteral("suggestionRow")).size() == 3; }));
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->item(QStringLiteral("peekCard"))->opacity() >= 1; }));
    scene_->waitForFrame();
    QQuickItem* card = scene_->item(QStringLiteral("peekCard"));
    // The card's rectangle in window coordinates, grown by half a pixel on each side, so that
    // rounding in the layout does not count as text sticking out.
    const QRectF inside = card->mapRectToScene(QRectF(0, 0, card->width(), card->height())).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const char* name : {"suggestionTitle", "suggestionLine"}) {
        QQuickItem* item = scene_->item(QString::fromLatin1(name));
        EXPECT_TRUE(inside.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())))) << name;
    }
    // The title of 296 characters must wrap to a second line and stop there, not push the rest of
    // the card down.
    EXPECT_EQ(scene_->property(QStringLiteral("suggestionTitle"), "lineCount").toInt(), 2);
    for (QQuickItem* name : scene_->items(QStringLiteral("suggestionRowName")))
        EXPECT_TRUE(inside.contains(name->mapRectToScene(QRectF(0, 0, name->width(), name->height()))));
    // With no iTunes album for this record there is nothing to link to, so the Apple entry stays
    // hidden.
    EXPECT_FALSE(shown(QStringLiteral("suggestionApple")));
    scene_->save(QStringLiteral("suggestion_peek_hostile"));
}

} // namespace
