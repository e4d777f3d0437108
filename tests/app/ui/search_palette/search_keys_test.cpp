// The palette's keys and actions over the program's own objects: the arrows and Tab, Enter with
// each modifier on each kind of hit reaching the real player's queue, the library pages and the
// radios, the rows of a "here" page, and adding to a playlist in add mode.
#include "tests/app/ui/search_palette/palette_world.h"

#include "app/core/combined/combined_artist_views.h"
#include "app/core/combined/combined_search.h"
#include "app/playback/queue_entry.h"
#include "tests/app/ui/library/pages_fixture.h"

#include <gtest/gtest.h>

#include <memory>

#include <QScopeGuard>
#include <QSignalSpy>

#include <functional>

using namespace std::chrono_literals;
using kstest::PaletteWorld;
using kstest::runTask;
using kstest::runUntil;

namespace {
namespace search_keys {

class PaletteKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (kstest::SupysonicServer::unavailable()) return;
        world_ = new PaletteWorld;
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    void SetUp() override {
        if (const auto why = kstest::SupysonicServer::unavailable()) GTEST_SKIP() << why->toStdString();
        ASSERT_NE(world_, nullptr);
        world().rest();
        app::SearchPaletteModel::setScopeToggle(true);
    }
    static PaletteWorld& world() { return *world_; }
    // The top page the palette opened: its type and title.
    static QString topPage() {
        const QVariantMap top = world().navigator.top();
        return top.value(QStringLiteral("type")).toString() + QStringLiteral(" ") + top.value(QStringLiteral("title")).toString();
    }
    static bool toasted(const QString& start) {
        return std::any_of(world().toasts.begin(), world().toasts.end(), [&](const QString& t) { return t.startsWith(start); });
    }

    static PaletteWorld* world_;
};

PaletteWorld* PaletteKeys::world_ = nullptr;

constexpr auto none = Qt::NoModifier;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto ctrl = Qt::ControlModifier;
constexpr auto alt = Qt::AltModifier;

} // namespace search_keys
} // namespace

using namespace search_keys;

TEST_F(PaletteKeys, theArrowsWrapOverTheHitsAndTabCyclesTheScopesWithoutSearchingAgain) {
    auto p = world().open({}, QStringLiteral("harbour"));
    const int n = p->count();
    ASSERT_GT(n, 3);
    EXPECT_EQ(p->selected(), 0);
    EXPECT_TRUE(p->key(Qt::Key_Up, none));
    EXPECT_EQ(p->selected(), n - 1);
    EXPECT_TRUE(p->key(Qt::Key_Down, none));
    EXPECT_EQ(p->selected(), 0);
    EXPECT_TRUE(p->key(Qt::Key_Down, none));
    EXPECT_EQ(p->selected(), 1);
    // Other keys edit the text.
    EXPECT_FALSE(p->key(Qt::Key_A, none));
    EXPECT_FALSE(p->key(Qt::Key_Left, none));

    QSignalSpy sent(p.get(), &app::SearchPaletteModel::searchSent);
    const QList<app::SearchScope> scopes = p->types();
    EXPECT_TRUE(p->key(Qt::Key_Tab, none));
    EXPECT_EQ(p->shownScope(), scopes.at(1));
    EXPECT_EQ(p->selected(), 0);
    EXPECT_TRUE(p->key(Qt::Key_Backtab, shift));
    EXPECT_TRUE(p->key(Qt::Key_Backtab, shift));
    EXPECT_EQ(p->shownScope(), scopes.last()) << "Shift+Tab from the first scope goes to the last";
    EXPECT_TRUE(p->key(Qt::Key_Tab, none));
    EXPECT_EQ(p->shownScope(), scopes.first()) << "Tab from the last scope goes to the first";
    EXPECT_EQ(sent.count(), 0);

    // With no hits the arrows and Enter reach the text field.
    auto empty = world().open({}, QStringLiteral("nothing at all here"));
    EXPECT_EQ(empty->count(), 0);
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Enter}) EXPECT_FALSE(empty->key(key, none)) << key;
    EXPECT_FALSE(empty->closed());
}

TEST_F(PaletteKeys, enterWithEachModifierDoesWhatTheKindOfHitAsks) {
    struct Case {
        const char* name;
        QString hit;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> done; // what the program shows once it is done
        bool closes = true;
    };
    app::PlayerService& player = world().player();
    const auto playing = [&player](const QStringList& titles, const QString& current, const QString& context) {
        return [&player, titles, current, context] {
            const std::optional<int> at = player.currentIndex();
            return world().queuedTitles() == titles && at && player.entries().at(*at)->track.title == current &&
                   player.contextLabel() == context;
        };
    };
    const QStringList lights{QStringLiteral("Low Tide"), QStringLiteral("Harbour Wall"), QStringLiteral("Night Ferry")};
    const std::vector<Case> cases{
        {"a track plays its album from that track", QStringLiteral("Harbour Wall"), none,
         playing(lights, QStringLiteral("Harbour Wall"), QStringLiteral("Harbour Lights"))},
        {"Shift queues a track", QStringLiteral("Second Harbour"), shift,
         [] { return world().queuedTitles() == QStringList{QStringLiteral("Second Harbour")} && toasted(QStringLiteral("Added to queue: Second Harbour")); }},
        {"Alt plays an album next", QStringLiteral("Harbour Lights"), alt,
         [&] { return world().queuedTitles() == lights && toasted(QStringLiteral("Playing next: Harbour Lights")); }},
        {"Enter opens an artist", QStringLiteral("Harbour Collective"), none,
         [] { return topPage() == QStringLiteral("ArtistScreen Harbour Collective"); }},
        {"Ctrl starts an artist's radio", QStringLiteral("Harbour Collective"), ctrl,
         [] { return toasted(QStringLiteral("Starting Harbour Collective")); }},
        {"Ctrl goes before Shift on an artist", QStringLiteral("Harbour Collective"), ctrl | shift,
         [] { return toasted(QStringLiteral("Starting Harbour Collective")); }},
        {"Enter opens an album", QStringLiteral("Harbour Songs"), none,
         [] { return topPage() == QStringLiteral("AlbumScreen Harbour Songs"); }},
        {"Enter opens a playlist", QStringLiteral("Harbour drives"), none,
         [] { return topPage() == QStringLiteral("PlaylistScreen Harbour drives"); }},
        {"Ctrl plays a playlist", QStringLiteral("Harbour drives"), ctrl,
         playing({QStringLiteral("Low Tide"), QStringLiteral("Night Ferry")}, QStringLiteral("Low Tide"), QStringLiteral("Harbour drives"))},
        {"Enter plays a saved radio", QStringLiteral("Harbour Lights radio"), none,
         [] { return toasted(QStringLiteral("Starting Harbour Lights radio")); }},
        {"Ctrl plays a saved radio too", QStringLiteral("Harbour Lights radio"), ctrl,
         [] { return toasted(QStringLiteral("Starting Harbour Lights radio")); }},
        {"Shift does nothing on a saved radio", QStringLiteral("Harbour Lights radio"), shift,
         [] { return world().toasts.isEmpty() && world().player().entries().isEmpty(); }, false},
        {"Enter opens a book", QStringLiteral("The Long Harbour"), none,
         [] { return topPage() == QStringLiteral("AlbumScreen The Long Harbour"); }},
        {"Alt does nothing on a book", QStringLiteral("The Long Harbour"), alt,
         [] { return world().player().entries().isEmpty(); }, false},
        {"Ctrl plays a book as a book", QStringLiteral("The Long Harbour"), ctrl,
         [] { return world().player().audiobookLoaded(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().rest();
        auto p = world().open({}, QStringLiteral("harbour"));
        p->select(PaletteWorld::indexOf(*p, c.hit));
        QSignalSpy closing(p.get(), &app::SearchPaletteModel::closeRequested);
        EXPECT_TRUE(p->key(Qt::Key_Return, c.modifiers));
        EXPECT_EQ(closing.count(), c.closes ? 1 : 0);
        EXPECT_TRUE(runUntil(c.done, 20s)) << world().queuedTitles().join(QStringLiteral(", ")).toStdString() << " | "
                                           << world().toasts.join(QStringLiteral(", ")).toStdString() << " | "
                                           << topPage().toStdString() << " | "
                                           << world().player().contextLabel().toStdString();
        if (world().player().audiobookLoaded() || !world().player().entries().isEmpty()) runTask(world().player().pause());
    }
}

// The folder source names an untitled album after its folder; a source may leave it blank.
TEST_F(PaletteKeys, aTrackWhoseAlbumTitleIsBlankPlaysAsTheUnknownAlbum) {
    auto p = world().open({}, QStringLiteral("lone harbour"));
    app::SearchHit hit = p->flat().at(PaletteWorld::indexOf(*p, QStringLiteral("Lone Harbour Song")));
    hit.track->albumTitle = QStringLiteral("  ");
    hit.track->albumId.reset();
    p->play(hit);
    EXPECT_TRUE(p->closed());
    EXPECT_TRUE(runUntil([] { return world().player().contextLabel() == QStringLiteral("Unknown album"); }, 20s))
        << world().player().contextLabel().toStdString();
    EXPECT_EQ(world().queuedTitles(), QStringList{QStringLiteral("Lone Harbour Song")});
    runTask(world().player().pause());
}

TEST_F(PaletteKeys, whileThePlayerKeepsItsQueueATrackPlaysAloneOnTopOfIt) {
    auto first = world().open({}, QStringLiteral("harbour"));
    first->select(PaletteWorld::indexOf(*first, QStringLiteral("Harbour Wall")));
    first->key(Qt::Key_Return, none);
    ASSERT_TRUE(runUntil([] { return world().player().keepsQueue(); }, 20s));
    auto second = world().open({}, QStringLiteral("harbour"));
    second->select(PaletteWorld::indexOf(*second, QStringLiteral("Second Harbour")));
    second->key(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(runUntil(
        [] {
            const std::optional<int> at = world().player().currentIndex();
            return at && world().player().entries().at(*at)->track.title == QStringLiteral("Second Harbour");
        },
        20s));
    EXPECT_EQ(world().queuedTitles().count(QStringLiteral("Second Harbour")), 1);
    EXPECT_TRUE(world().queuedTitles().contains(QStringLiteral("Night Ferry")));
    runTask(world().player().pause());
}

TEST_F(PaletteKeys, onAHereRowEnterShowsItAndTheModifiersPlayOrQueueFromThePage) {
    QList<ks::Track> tracks;
    for (const QString& title : {QStringLiteral("Low Tide"), QStringLiteral("Harbour Wall"), QStringLiteral("Night Ferry")})
        for (const ks::Track& track : world().world.tracksOf(*world().world.album(QStringLiteral("Harbour Lights"))))
            if (track.title == title) tracks << track;
    ASSERT_EQ(tracks.size(), 3);
    QStringList told;
    app::SearchHere here{QStringLiteral("Harbour drives"), std::nullopt, [tracks] { return tracks; },
                         [&told](qsizetype row) { told << QStringLiteral("show %1").arg(row); },
                         [&told](qsizetype row) { told << QStringLiteral("play from %1").arg(row); }};
    struct Case {
        Qt::KeyboardModifiers modifiers;
        QString told;
        QString toast;
    };
    const std::vector<Case> cases{
        {none, QStringLiteral("show 2"), {}},
        {ctrl, QStringLiteral("play from 2"), {}},
        {Qt::MetaModifier, QStringLiteral("play from 2"), {}},
        {shift, {}, QStringLiteral("Added to queue: Night Ferry")},
        {ctrl | shift, {}, QStringLiteral("Added to queue: Night Ferry")}, // Shift goes first on a row of the page
        {alt, {}, QStringLiteral("Playing next: Night Ferry")},
    };
    for (const Case& c : cases) {
        world().rest();
        told.clear();
        app::SearchPaletteOptions options;
        options.scope = app::SearchScope::here;
        options.here = here;
        auto p = world().open(options);
        p->typed(QStringLiteral("night   harbour"));
        ASSERT_EQ(p->count(), 1);
        EXPECT_EQ(p->rows().at(1).toMap().value(QStringLiteral("number")).toString(), QStringLiteral("3"));
        EXPECT_TRUE(p->key(Qt::Key_Return, c.modifiers));
        EXPECT_TRUE(p->closed());
        if (!c.told.isEmpty()) {
            EXPECT_EQ(told, QStringList{c.told});
        }
        if (!c.toast.isEmpty()) {
            EXPECT_TRUE(runUntil([&] { return toasted(c.toast); }, 20s)) << c.toast.toStdString();
        }
    }
}

TEST_F(PaletteKeys, aHerePageOfFiveHundredMatchesListsTwoHundredRowsAndCountsFiveHundred) {
    QList<ks::Track> tracks;
    for (int i = 0; i < 500; ++i) {
        ks::Track track;
        track.id = QStringLiteral("f~many%1").arg(i);
        track.title = QStringLiteral("Harbour take %1").arg(i);
        tracks << track;
    }
    app::SearchPaletteOptions options;
    options.scope = app::SearchScope::here;
    options.here = app::SearchHere{QStringLiteral("Takes"), std::nullopt, [tracks] { return tracks; }, {}, {}};
    auto p = world().open(options);
    EXPECT_EQ(p->resultsState(), app::ResultsState::typeHere);
    EXPECT_EQ(p->typingHint(), QStringLiteral("Type to search Takes."));
    p->typed(QStringLiteral("take"));
    EXPECT_EQ(p->count(), 200);
    EXPECT_EQ(p->hereTotal(), 500);
    EXPECT_EQ(p->resultCount(), QStringLiteral("500 results"));
    EXPECT_EQ(p->groups().first().heading, QStringLiteral("In Takes"));
    p->typed(QStringLiteral("nowhere"));
    EXPECT_EQ(p->resultsState(), app::ResultsState::noHereMatches);
    // Tab leaves the page for the whole library, which is searched then.
    EXPECT_TRUE(p->key(Qt::Key_Tab, none));
    EXPECT_EQ(p->shownScope(), app::SearchScope::all);
}

TEST_F(PaletteKeys, aHerePageWhoseRowsChangeWhileThePaletteIsOpenIsMatchedAsItNowIs) {
    const auto takes = [](const QString& word) {
        QList<ks::Track> tracks;
        for (int i = 0; i < 3; ++i) {
            ks::Track track;
            track.id = QStringLiteral("f~%1%2").arg(word).arg(i);
            track.title = QStringLiteral("%1 take %2").arg(word).arg(i);
            tracks << track;
        }
        return tracks;
    };
    auto rows = std::make_shared<QList<ks::Track>>(takes(QStringLiteral("Harbour")));
    app::SearchPaletteOptions options;
    options.scope = app::SearchScope::here;
    options.here = app::SearchHere{QStringLiteral("Takes"), std::nullopt, [rows] { return *rows; }, {}, {}};
    auto p = world().open(options);
    p->typed(QStringLiteral("harbour"));
    EXPECT_EQ(p->hereTotal(), 3);
    // As many rows as before, none of them a harbour's.
    *rows = takes(QStringLiteral("Ferry"));
    p->typed(QStringLiteral("harbour t"));
    EXPECT_EQ(p->hereTotal(), 0);
    p->typed(QStringLiteral("ferry t"));
    EXPECT_EQ(p->hereTotal(), 3);
}

TEST_F(PaletteKeys, inAddModeAHitIsAddedOnceAtATimeAndAnArtistOfManyTracksAsksFirst) {
    std::optional<ks::Playlist> drives;
    for (const ks::Playlist& each : world().playlists().all())
        if (each.title == QStringLiteral("Harbour drives")) drives = each;
    ASSERT_TRUE(drives);
    int added = 0;
    app::SearchPaletteOptions options;
    options.addTo = drives;
    options.onAdded = [&added] { ++added; };
    const auto itemsOf = [&] { return runTask(world().library().playlistItems(drives->id)).size(); };
    const qsizetype before = itemsOf();

    // Enter twice on an artist while its add runs: it is added once.
    auto p = world().open(options, QStringLiteral("ola brandt"));
    p->select(PaletteWorld::indexOf(*p, QStringLiteral("Ola Brandt")));
    const QString key = p->selectedHit()->key();
    EXPECT_TRUE(p->key(Qt::Key_Return, none));
    EXPECT_TRUE(p->key(Qt::Key_Return, none));
    EXPECT_TRUE(p->isAdding(key));
    ASSERT_TRUE(runUntil([&] { return !p->isAdding(key); }, 20s));
    EXPECT_FALSE(p->closed());
    EXPECT_EQ(p->addedMessages().value(key), QStringLiteral("Added 1 to \"Harbour drives\"; 2 already in it"));
    EXPECT_EQ(itemsOf(), before + 1);
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(world().dialogs.asked.isEmpty()) << "three tracks are added without asking";

    // Twenty-six tracks: asked first; a no leaves no message and no change.
    auto many = world().open(options, QStringLiteral("many hands"));
    many->select(PaletteWorld::indexOf(*many, QStringLiteral("Many Hands")));
    const QString manyKey = many->selectedHit()->key();
    world().dialogs.confirmations = {false, true};
    many->primary(many->selected());
    ASSERT_TRUE(runUntil([&] { return !many->isAdding(manyKey); }, 20s));
    EXPECT_EQ(world().dialogs.asked,
              QStringList{QStringLiteral("confirm Add 26 tracks? | That is every track of Many Hands not already in "
                                         "\"Harbour drives\". | Cancel | Add 26 | addMany.confirm")});
    EXPECT_FALSE(many->addedMessages().contains(manyKey));
    EXPECT_EQ(itemsOf(), before + 1);
    EXPECT_EQ(added, 1);
    many->primary(many->selected());
    ASSERT_TRUE(runUntil([&] { return many->addedMessages().contains(manyKey); }, 20s));
    EXPECT_EQ(many->addedMessages().value(manyKey), QStringLiteral("Added to \"Harbour drives\""));
    EXPECT_EQ(itemsOf(), before + 27);
    EXPECT_EQ(added, 2);

    // A server's track cannot go into a folder's playlist: the row says so.
    auto server = world().open(options, QStringLiteral("second harbour"));
    server->select(PaletteWorld::indexOf(*server, QStringLiteral("Second Harbour")));
    server->key(Qt::Key_Return, none);
    const QString serverKey = server->selectedHit()->key();
    ASSERT_TRUE(runUntil([&] { return server->addedMessages().contains(serverKey); }, 20s));
    EXPECT_EQ(server->addedMessages().value(serverKey),
              QStringLiteral("\"Harbour drives\" only holds tracks from where it lives, and these are elsewhere."));
}

TEST(PaletteAdd, aWriteTheSourceRefusesShowsCouldNotAddInItsRowAndThePaletteStaysOpen) {
    kstest::PagesState state;
    ks::Track track;
    track.id = QStringLiteral("t1");
    track.title = QStringLiteral("Far Shore");
    track.library = ks::Library{QStringLiteral("1"), QStringLiteral("Music")};
    state.server().allTracks << track;
    ks::Playlist mix;
    mix.id = QStringLiteral("p1");
    mix.title = QStringLiteral("Mix");
    state.server().allPlaylists << mix;
    state.server().failOn(QStringLiteral("addToPlaylist"), QStringLiteral("The server refused the change."));
    runTask(state.playlists->load(*state.state->library(), true));
    app::CombinedArtistViews views(state.combined);
    state.combined.setSearchPart(std::make_unique<app::CombinedSearcher>(state.combined, views));
    const auto unset = qScopeGuard([&state] { state.combined.setSearchPart(nullptr); });

    app::SearchPaletteOptions options;
    options.addTo = ks::Playlist{QStringLiteral("sa~p1"), QStringLiteral("Mix")};
    bool told = false;
    options.onAdded = [&told] { told = true; };
    app::SearchPaletteModel p;
    p.open(state.pages.get(), options);
    p.typed(QStringLiteral("far"));
    state.clock.advance(180);
    ASSERT_TRUE(runUntil([&] { return !p.loading(); }));
    ASSERT_EQ(p.count(), 1);
    p.primary(0);
    const QString key = p.flat().first().key();
    ASSERT_TRUE(runUntil([&] { return !p.isAdding(key); }));
    EXPECT_EQ(p.addedMessages().value(key), QStringLiteral("Could not add: The server refused the change."));
    EXPECT_FALSE(told);
    EXPECT_FALSE(p.closed());
}
