// The shared item menus over a real combined library, real stores and a recording stand-in for
// the library screens' services: which entries show for which item, and what choosing them does.
#include "app/ui/fx/menus/item_menus.h"

#include "app/ui/fx/menus/fx_item_menus.h"
#include "app/ui/fx/models/record_maps.h"

#include <QJSEngine>

#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_backend.h"
#include "app/smart/smart_playlists.h"
#include "app/smart/smart_rules.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/state/ratings_store.h"
#include "app/state/turned_off.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

using namespace app;
using kstest::runTask;
using kstest::runUntil;
using namespace std::chrono_literals;

namespace {

// The library screens as the menus see them: entries named as the screens name them, and a
// record of every call.
class RecordingServices : public LibraryServices {
public:
    // One text line per recorded call, in call order. Some methods write theirs while a menu is
    // being built and others when a line is chosen, so tests clear the list between the two or
    // expect both kinds.
    QStringList calls;
    // Ids of the albums that count as books. Menus ask while they are built, so a test fills this
    // first.
    QSet<QString> books;
    bool hasShelf = true;
    // What the name prompt answers; no value stands for a cancelled prompt.
    std::optional<QString> promptAnswer;
    // The undo handed over with the latest toast, kept so that a test can press it.
    std::function<void()> lastUndo;

    // The default tap does nothing but is set, so choose() accepts the line.
    static FxMenuEntry named(const QString& label, std::function<void()> tap = [] {}) {
        FxMenuEntry entry;
        entry.label = label;
        entry.onTap = std::move(tap);
        return entry;
    }

    // Writes, for example, "run 1 Tidewater [f~a1,f~maren] pic": action number, title, picked ids,
    // picture. The ids are sorted because a QSet has no fixed order, a missing picture becomes
    // "-", and a context id is added at the end when there is one. The track loader is not run.
    void run(PlayAction action, TrackLoader, const QString& title, const std::optional<QString>& thumb,
             const QSet<QString>& picked, const std::optional<QString>& contextId) override {
        QStringList ids = picked.values();
        ids.sort();
        calls << QStringLiteral("run %1 %2 [%3] %4").arg(int(action)).arg(title, ids.join(','), thumb.value_or("-"));
        if (contextId) calls.last() += QStringLiteral(" ") + *contextId;
    }
    // Recorded on the tap, not on the build. The seed and the first track are captured by value
    // because the tap runs after this call has returned, when the references may be dangling.
    FxMenuEntry radioEntry(const ks::RadioSeed& seed, const std::optional<ks::Track>& first, const QString&) override {
        return named(QStringLiteral("Start radio"), [this, seed, first] {
            calls << QStringLiteral("radio %1 %2").arg(seed.id, first ? first->id : QStringLiteral("-"));
        });
    }
    bool isBook(const ks::Album& album) override { return books.contains(album.id); }
    std::optional<FxMenuEntry> shelfEntry(const ks::Album&) override {
        if (!hasShelf) return std::nullopt;
        return named(QStringLiteral("Add to bookshelf"));
    }
    FxMenuEntry playAsBookEntry(const ks::Album&) override { return named(QStringLiteral("Play as audiobook")); }
    void playBook(const ks::Album& album) override { calls << QStringLiteral("book ") + album.id; }
    // Recorded as the menu is built, so that a test can see which rating the menu passed in. An
    // empty list of ratings reads as 0.
    FxMenuEntry rateEntry(const QStringList& ids, const QList<double>& ratings, const QString& shortcut) override {
        calls << QStringLiteral("rate entry %1 %2").arg(ids.join(',')).arg(ratings.value(0));
        FxMenuEntry entry = named(QStringLiteral("Rate"));
        entry.shortcut = shortcut;
        return entry;
    }
    // Also recorded at build time. With no track ids the line ends in a space, as in "found in
    // Tidewater f~a1 ", and a missing album id is written "-".
    FxMenuEntry foundInEntry(const QString& title, const std::optional<QString>& albumId, const QStringList& trackIds,
                             const PageNavigator&) override {
        calls << QStringLiteral("found in %1 %2 %3").arg(title, albumId.value_or("-"), trackIds.join(','));
        return named(QStringLiteral("Found in…"));
    }
    std::optional<FxMenuEntry> creditsEntry(const ks::Track& track, const ArtistOpen&) override {
        if (track.contributors.isEmpty()) return std::nullopt;
        return named(QStringLiteral("Credits…"));
    }
    QCoro::Task<QList<ks::Track>> tracksOfArtist(ks::Artist) override { co_return QList<ks::Track>{}; }
    // Adds " on stack" when a navigator was passed at all; the navigator is not called, so one
    // that returns null counts too.
    void openArtist(const ks::Artist& artist, const PageNavigator& navigator) override {
        calls << QStringLiteral("artist %1 %2%3").arg(artist.id, artist.name, navigator ? QStringLiteral(" on stack") : QString());
    }
    void goToAlbum(const PageNavigator&, const ks::Album& album) override {
        calls << QStringLiteral("album %1 %2").arg(album.id, album.title);
    }
    QCoro::Task<std::optional<QString>> promptForName(QString title, QString initial) override {
        calls << QStringLiteral("prompt %1 %2").arg(title, initial);
        std::optional<QString> answer = promptAnswer; // a copy: co_return of a member moves from it
        co_return answer;
    }
    // Shows nothing and starts no timer: the undo waits here until a test calls it.
    void undoToast(qint64, const QString& message, std::function<void()> undo) override {
        calls << QStringLiteral("undo toast ") + message;
        lastUndo = std::move(undo);
    }
};

// The labels of a menu, "—" for a divider, a disabled line in brackets, its shortcut after a bar.
QStringList labels(const QList<FxMenuEntry>& entries) {
    QStringList out;
    for (const FxMenuEntry& entry : entries) {
        if (entry.divider) {
            out << QStringLiteral("—");
            continue;
        }
        QString text = entry.enabled() ? entry.label : QStringLiteral("(") + entry.label + QStringLiteral(")");
        if (!entry.shortcut.isEmpty()) text += QStringLiteral(" | ") + entry.shortcut;
        out << text;
    }
    return out;
}

// Taps the first line with this label. A line that is missing or has no tap fails the test, so a
// renamed label cannot pass as a choice that did nothing.
void choose(const QList<FxMenuEntry>& entries, const QString& label) {
    for (const FxMenuEntry& entry : entries)
        if (entry.label == label && entry.onTap) return entry.onTap();
    ADD_FAILURE() << "no line " << label.toStdString();
}

// The artist's id takes the first letter of the album's id, so both belong to one source: "f~a1"
// gives "f~maren". This holds for source prefixes of one letter.
ks::Album albumOf(const QString& id, const QString& title, const QString& library) {
    ks::Album album = kstest::albumIn(id, title, kstest::lib(library, QStringLiteral("Music")));
    album.artistName = QStringLiteral("Maren Holt");
    album.artistId = id.left(1) + QStringLiteral("~maren");
    album.thumb = QStringLiteral("pic");
    return album;
}

// Editors that record which playlist's rules the menus ask to edit.
class RulesEditors : public UnavailableEditors {
public:
    using UnavailableEditors::UnavailableEditors;
    QStringList rulesEdited;
    // Gives back no playlist, so the test ends at the request to edit. The rules are noted as
    // their description, a text that can be compared directly.
    QCoro::Task<std::optional<ks::Playlist>> editSmartRules(ks::Playlist playlist, SmartRules rules) override {
        rulesEdited << playlist.id + QStringLiteral(" | ") + rules.describe();
        co_return std::nullopt;
    }
};

// Joins two fake sources into one library and wires a menu context to real stores around it. Items
// of the folders carry the prefix "f~" and those of the server "s~", while the fakes themselves
// know the bare ids: "f~p1" here is "p1" in the folders backend. Tests change the context freely,
// as each gets a fixture of its own.
class MenusFixture : public testing::Test {
protected:
    MenusFixture() {
        // The folders source is left without this, which is why "Fix match…" is expected for the
        // server's album alone.
        server->capabilities.canFixMatch = true;
        combined.setSources(folders.get(), {{QStringLiteral("s"), server.get()}});
        combined.setFilterKey(QStringLiteral("folders"));
        CombinedArtistLists::install(combined, nullptr, nullptr, nullptr, nullptr);
        SourceIds ids;
        ids[QStringLiteral("f")] = QStringLiteral("folders");
        ids[QStringLiteral("s")] = QStringLiteral("srv");
        turnedOff.useBackend(ids, false);
        context.library = &combined;
        context.ratings = &ratings;
        context.turnedOff = &turnedOff;
        context.playlists = &playlists;
        context.smart = &smart;
        context.filter = &filter;
        context.services = &services;
        context.editors = &editors;
        // The editors below write to the same list, so a test sees the messages of both in one
        // order.
        context.toast = [this](const QString& text) { toasts << text; };
    }

    // The order of these members matters: the temporary folder comes before the preferences file
    // inside it, the preferences before the stores that point at them, and both sources before the
    // library that joins them. Destruction runs the other way, so nothing outlives what it points
    // at.
    kstest::TempAppSupport support;
    Preferences preferences{support.filePath(QStringLiteral("preferences.json"))};
    kstest::FakeClock clock;
    std::unique_ptr<kstest::FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("fold"), QStringLiteral("Folders"));
    std::unique_ptr<kstest::FakeBackend> server = kstest::sourceWithLibrary(QStringLiteral("srv"), QStringLiteral("Server"));
    CombinedBackend combined;
    TurnedOff turnedOff{&preferences};
    RatingsStore ratings;
    PlaylistsStore playlists{&preferences, clock};
    SmartPlaylists smart{&preferences};
    LibraryFilter filter{&preferences};
    RecordingServices services;
    QStringList toasts;
    RulesEditors editors{[this](const QString& text) { toasts << text; }};
    // Holds plain pointers to the members above, set in the constructor.
    MenuContext context;
};

} // namespace

TEST_F(MenusFixture, albumMenusOfALocalAlbumAServerAlbumAndABook) {
    // The lines that an album opens with when it is not a book. The book's menu is spelled out in
    // its own row, since it keeps Play and drops shuffle, radio, the queue lines and "Add to
    // playlist".
    const QStringList playGroup{"Play | ↵", "Shuffle", "Start radio", "—", "Play next | Alt ↵", "Add to queue | ⇧↵",
                                "Add to playlist", "—"};
    struct Case {
        const char* name;
        ks::Album album;
        bool book;
        QStringList entries;
    };
    const Case cases[] = {
        {"local", albumOf("f~a1", "Tidewater", "f~fold-lib"), false,
         playGroup + QStringList{"Play as audiobook", "Rate", "Turn off", "Go to artist", "Found in…", "—",
                                 "Edit metadata… | E", "Edit tracks…"}},
        {"server", albumOf("s~a2", "Night Bus", "s~srv-lib"), false,
         playGroup + QStringList{"Play as audiobook", "Rate", "Turn off", "Go to artist", "Found in…", "—",
                                 "Edit metadata… | E", "Edit tracks…", "Fix match…"}},
        {"book", albumOf("f~b1", "The Long Read", "f~fold-lib"), true,
         {"Play | ↵", "—", "Add to bookshelf", "Rate", "Turn off", "Go to artist", "—", "Edit metadata… | E",
          "Edit tracks…"}},
    };
    for (const Case& c : cases) {
        // Set before the menu is built, because the choice between a book's lines and an album's
        // is made then.
        services.books = c.book ? QSet<QString>{c.album.id} : QSet<QString>{};
        EXPECT_EQ(labels(albumMenu(context, c.album)), c.entries) << c.name;
    }

    // A book plays as a book; an album plays its tracks with the album and its artist picked.
    services.calls.clear();
    services.books = {QStringLiteral("f~b1")};
    choose(albumMenu(context, cases[2].album), QStringLiteral("Play"));
    services.books.clear();
    choose(albumMenu(context, cases[0].album), QStringLiteral("Shuffle"));
    EXPECT_EQ(services.calls, (QStringList{"rate entry f~b1 0", "book f~b1", "rate entry f~a1 0", "found in Tidewater f~a1 ",
                                           "run 1 Tidewater [f~a1,f~maren] pic"}));

    // Without a combined library there is no menu.
    context.library = nullptr;
    EXPECT_TRUE(albumMenu(context, cases[0].album).isEmpty());
}

TEST_F(MenusFixture, aBlankTitleIsUnknownAlbumAndTheRatingComesFromTheStore) {
    // Three spaces rather than an empty title: the title has to be trimmed before it is judged
    // blank.
    ks::Album blank = albumOf("f~a3", "   ", "f~fold-lib");
    blank.rating = 6;
    services.calls.clear();
    const QList<FxMenuEntry> entries = albumMenu(context, blank);
    choose(entries, QStringLiteral("Play"));
    choose(entries, QStringLiteral("Turn off"));
    // Nothing was put in the ratings store, so the 6 is the album's own rating. The fallback title
    // reaches "Found in…" and the player as well as the menu.
    EXPECT_EQ(services.calls, (QStringList{"rate entry f~a3 6", "found in Unknown album f~a3 ", "run 0 Unknown album [f~a3,f~maren] pic"}));
    // The item kept by the store carries the fallback name too, with the artist as its detail.
    ASSERT_EQ(turnedOff.items().size(), 1);
    EXPECT_EQ(turnedOff.items().first().name, QStringLiteral("Unknown album"));
    EXPECT_EQ(turnedOff.items().first().detail, QStringLiteral("Maren Holt"));
}

TEST_F(MenusFixture, turnOffOffersToTurnOnTheItemOrItsParentFirst) {
    ks::Track track = kstest::trackIn(QStringLiteral("f~t1"), QStringLiteral("Glass"), kstest::lib("f~fold-lib"), QStringLiteral("f~a1"));
    track.artistName = QStringLiteral("Maren Holt");
    track.albumTitle = QStringLiteral("Tidewater");
    track.artistId = QStringLiteral("f~maren");
    // Both are optional, so they are checked before use; this track has the ids and names for the
    // two of them.
    const auto [album, artist] = offParentsOf(track);
    ASSERT_TRUE(album && artist);
    EXPECT_EQ(album->name, QStringLiteral("Tidewater"));
    EXPECT_EQ(artist->name, QStringLiteral("Maren Holt"));
    // Builds the entry afresh on each call, because the label is settled at build time and would
    // not follow later changes in the store.
    const auto entryNow = [&] { return turnOffEntry(context, OffItem::track(track), album, artist).label; };

    EXPECT_EQ(entryNow(), QStringLiteral("Turn off"));
    // From here the states build on each other: artist off, then album too, then the album back on
    // through the entry, then the track itself off.
    turnedOff.set({*artist}, true);
    EXPECT_EQ(entryNow(), QStringLiteral("Turn on artist"));
    turnedOff.set({*album}, true);
    EXPECT_EQ(entryNow(), QStringLiteral("Turn on album")); // the album wins over the artist
    // Turns on the album and nothing else. The artist is still off, so the next label offers the
    // artist.
    turnOffEntry(context, OffItem::track(track), album, artist).onTap();
    EXPECT_FALSE(turnedOff.isOff(ks::ItemKind::album, QStringLiteral("f~a1")));
    EXPECT_EQ(entryNow(), QStringLiteral("Turn on artist"));
    // The track's own state comes before its parents': the artist is still off here, yet the entry
    // offers the track.
    turnedOff.set({OffItem::track(track)}, true);
    EXPECT_EQ(entryNow(), QStringLiteral("Turn on"));

    // The album menu of an album whose artist is off turns the artist on.
    const ks::Album offArtist = albumOf("f~a1", "Tidewater", "f~fold-lib");
    EXPECT_TRUE(labels(albumMenu(context, offArtist)).contains(QStringLiteral("Turn on artist")));
}

TEST_F(MenusFixture, goToEntriesOfTracksCreditsAndComposers) {
    // The artist name is the printed line "Ann feat. Bob", which differs from the credited
    // artists. It matters when there are no credits, where it still yields one "Go to artist".
    const auto trackWith = [](QList<ks::ArtistRef> artists, QList<ks::Credit> composers) {
        ks::Track track = kstest::trackIn(QStringLiteral("s~t1"), QStringLiteral("Song"), kstest::lib("s~srv-lib"));
        track.artistName = QStringLiteral("Ann feat. Bob");
        track.artists = std::move(artists);
        track.contributors = std::move(composers);
        return track;
    };
    const ks::Credit composer{ks::CreditRole::composer, QStringLiteral("Clara"), QStringLiteral("s~c"), std::nullopt};
    struct Case {
        const char* name;
        ks::Track track;
        QStringList entries;
    };
    // One target reads "Go to artist"; with several, each line carries its name. A composer who is
    // already among the artists adds no line, matched by id ("s~ann") or by name without regard to
    // case or outer spaces (" ann " is Ann). Clara, credited twice, gives one line.
    Case cases[] = {
        {"one artist", trackWith({{"Ann", "s~ann"}}, {}), {"Go to artist"}},
        {"two artists", trackWith({{"Ann", "s~ann"}, {"Bob", std::nullopt}}, {}), {"Go to Ann", "Go to Bob"}},
        {"a composer", trackWith({{"Ann", "s~ann"}}, {composer}), {"Go to artist", "Go to composer"}},
        {"a composer who is an artist by id",
         trackWith({{"Ann", "s~ann"}}, {{ks::CreditRole::composer, "Annie", QStringLiteral("s~ann"), std::nullopt}}), {"Go to artist"}},
        {"a composer who is an artist by name",
         trackWith({{"Ann", "s~ann"}}, {{ks::CreditRole::composer, " ann ", std::nullopt, std::nullopt}, composer, composer}),
         {"Go to artist", "Go to composer"}},
        {"no artists: the artist line", trackWith({}, {}), {"Go to artist"}},
    };
    for (const Case& c : cases) EXPECT_EQ(labels(goToArtistEntries(context, c.track, {})), c.entries) << c.name;

    // A filed-under id missing from the credits adds the album artist with that id.
    ks::Track filed = trackWith({{"Ann", "s~ann"}}, {});
    // "s~various" is not among the credited ids, so a second target joins Ann and both lines
    // switch to names.
    filed.albumArtist = QStringLiteral("Various");
    filed.artistId = QStringLiteral("s~various");
    EXPECT_EQ(labels(goToArtistEntries(context, filed, {})), (QStringList{"Go to Ann", "Go to Various"}));

    // A book's track has no composers; a track of the opened files has no entries at all.
    ks::Track book = trackWith({{"Ann", "s~ann"}}, {composer});
    // Names the library this track belongs to, which is enough to treat the track as part of a
    // book and leave Clara out.
    context.bookLibraries = [] { return QSet<QString>{QStringLiteral("s~srv-lib")}; };
    EXPECT_EQ(labels(goToArtistEntries(context, book, {})), (QStringList{"Go to artist"}));
    // The prefix "o~" marks the opened files, and it empties the list although the credits are
    // unchanged.
    book.id = QStringLiteral("o~/music/a.flac");
    EXPECT_TRUE(goToArtistEntries(context, book, {}).isEmpty());
}

TEST_F(MenusFixture, openingAnArtistByNameLooksItUpOrSaysItIsMissing) {
    // The fake knows the bare id "bob"; the combined library hands it back as "s~bob".
    server->allArtists = {kstest::artist(QStringLiteral("bob"), QStringLiteral("Bob"), kstest::lib("srv-lib"))};
    QStringList opened;
    const ArtistOpen open = [&](const ks::Artist& artist) { opened << artist.id + QStringLiteral(" ") + artist.name; };
    const ks::Library library = kstest::lib("s~srv-lib");

    // A reference with an id opens directly. The server holds no Ann, so a lookup by name would
    // have found nothing.
    runTask(openArtistRef(context, library, ks::ArtistRef{"Ann", QStringLiteral("s~ann")}, open));
    // The lookup ignores case, and what opens bears the library's spelling, Bob.
    runTask(openArtistRef(context, library, ks::ArtistRef{"bob", std::nullopt}, open));
    runTask(openArtistRef(context, library, ks::ArtistRef{"Nobody", std::nullopt}, open));
    ks::Artist filedUnder = kstest::artist(QStringLiteral("s~filed"), QStringLiteral("Filed"), library);
    // The same missing name as before, now with an artist to fall back on: that one opens and no
    // message is added.
    runTask(openArtistRef(context, library, ks::ArtistRef{"Nobody", std::nullopt}, open, filedUnder));
    server->failOn(QStringLiteral("artistNamed"), QStringLiteral("The server is busy."));
    runTask(openArtistRef(context, library, ks::ArtistRef{"Bob", std::nullopt}, open));
    EXPECT_EQ(opened, (QStringList{"s~ann Ann", "s~bob Bob", "s~filed Filed"}));
    // The second message comes from the failed lookup. A failure reads the same to the user as a
    // missing artist, and the server's own text is not shown.
    EXPECT_EQ(toasts, (QStringList{"Nobody isn’t in your library", "Bob isn’t in your library"}));

    // A view that is gone by the time the lookup answers opens nothing and says nothing.
    server->stopFailing();
    // Stands for a closed view. The server must work again first, so that the silence below comes
    // from this answer and not from the failure.
    context.shown = [] { return false; };
    runTask(openArtistRef(context, library, ks::ArtistRef{"Nobody", std::nullopt}, open));
    EXPECT_EQ(toasts.size(), 2);

    // The album artist entries fall back to the album's filed-under artist.
    context.shown = {};
    ks::Album album = albumOf("s~a9", "Night Bus", "s~srv-lib");
    // A credit without an id and with a name the server does not know, so that the lookup has to
    // come back empty. The album's artist id is still "s~maren" from albumOf().
    album.artists = {{"Nobody", std::nullopt}};
    album.artistName = QStringLiteral("Nobody");
    const QList<FxMenuEntry> entries = goToAlbumArtistEntries(context, album, open);
    ASSERT_EQ(labels(entries), (QStringList{"Go to artist"}));
    // The tap starts a lookup and returns, so the result is waited for. It is the fourth artist
    // opened in this test.
    entries.first().onTap();
    ASSERT_TRUE(runUntil([&] { return opened.size() == 4; }, 5s));
    // The id comes from the album's filed-under artist and the name from the album's artist line.
    EXPECT_EQ(opened.last(), QStringLiteral("s~maren Nobody"));
}

TEST_F(MenusFixture, playlistMenusOfPlainSmartAndServerKeptPlaylists) {
    ks::Playlist plain{.id = QStringLiteral("f~p1"), .title = QStringLiteral("Road Trip")};
    ks::Playlist ruled = plain;
    ruled.id = QStringLiteral("f~p2");
    SmartRules rules;
    rules.limit = 25;
    // The rules travel inside the playlist's summary text. That text, not the smart flag, is what
    // brings "Edit rules…" into the menu.
    ruled.summary = rules.summary();
    // Smart but without rules in its summary: the server keeps it, so nothing about it can be
    // edited, renamed or deleted here, and no divider is left at the end.
    ks::Playlist serverSmart{.id = QStringLiteral("s~p3"), .title = QStringLiteral("Mix"), .smart = true};
    const QStringList group{"Play | ↵", "Shuffle", "—", "Play next | Alt ↵", "Add to queue | ⇧↵"};
    EXPECT_EQ(labels(playlistMenu(context, plain)), (group + QStringList{"—", "Rename playlist", "Delete playlist"}));
    EXPECT_EQ(labels(playlistMenu(context, ruled)), (group + QStringList{"—", "Edit rules…", "Rename playlist", "Delete playlist"}));
    EXPECT_EQ(labels(playlistMenu(context, serverSmart)), group);
    const QList<FxMenuEntry> entries = playlistMenu(context, plain);
    // The last line is "Delete playlist", the one that has to be marked as destructive.
    EXPECT_TRUE(entries.last().destructive);
    // Played, the queue's context carries the playlist's id, so that a namesake is not taken
    // for it.
    services.calls.clear();
    choose(entries, QStringLiteral("Play"));
    // A playlist picks no ids and this one has no picture, hence "[] -"; the context id follows.
    EXPECT_EQ(services.calls, (QStringList{"run 0 Road Trip [] - playlist:f~p1"}));

    // "Edit rules…" opens the editor on the playlist and the rules it keeps.
    choose(playlistMenu(context, ruled), QStringLiteral("Edit rules…"));
    // The limit of 25 has gone into the summary and been read back, so equal descriptions show
    // that the rules survived the trip.
    EXPECT_EQ(editors.rulesEdited, (QStringList{QStringLiteral("f~p2 | ") + rules.describe()}));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(MenusFixture, renamingAPlaylistIgnoresCancelsBlanksAndTheSameName) {
    ks::Playlist playlist{.id = QStringLiteral("f~p1"), .title = QStringLiteral("Road Trip")};
    folders->allPlaylists = {ks::Playlist{.id = QStringLiteral("p1"), .title = QStringLiteral("Road Trip")}};
    // A cancelled prompt, a blank answer, and the present name with spaces around it, which equals
    // the old one once trimmed.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("   ")), std::optional<QString>(QStringLiteral(" Road Trip "))}) {
        services.promptAnswer = answer;
        runTask(renamePlaylist(context, playlist));
    }
    EXPECT_TRUE(folders->callsTo(QStringLiteral("renamePlaylist")).isEmpty());
    // The prompt did appear in all three rounds, offering the present name. Without this check a
    // rename that gave up before asking would pass too.
    EXPECT_EQ(services.calls.count(QStringLiteral("prompt Rename playlist Road Trip")), 3);

    services.promptAnswer = QStringLiteral("  Night Drive ");
    runTask(renamePlaylist(context, playlist));
    ASSERT_EQ(folders->callsTo(QStringLiteral("renamePlaylist")).size(), 1);
    // The backend gets its own bare id and the trimmed name. Only the start is compared, as the
    // record may go on with further arguments.
    EXPECT_TRUE(folders->callsTo(QStringLiteral("renamePlaylist")).first().startsWith(QStringLiteral("p1, Night Drive")));

    folders->failOn(QStringLiteral("renamePlaylist"), QStringLiteral("The folder is read-only."));
    // The prompt still answers "Night Drive", but the playlist passed in keeps its old title, and
    // the message names that one.
    runTask(renamePlaylist(context, playlist));
    EXPECT_EQ(toasts, (QStringList{"Could not rename “Road Trip”: The folder is read-only."}));
}

TEST_F(MenusFixture, deletingAPlaylistWaitsForItsUndoAndReportsAFailure) {
    folders->allPlaylists = {ks::Playlist{.id = QStringLiteral("p1"), .title = QStringLiteral("Road Trip")},
                             ks::Playlist{.id = QStringLiteral("p2"), .title = QStringLiteral("Gym")}};
    runTask(playlists.load(combined, true));
    // Comes back sorted by title, not in the backend's order: index 0 is Gym and index 1 is Road
    // Trip. The list is a copy, so the indexes stay good while the store changes.
    const QList<ks::Playlist> loaded = playlists.visible();
    ASSERT_EQ(loaded.size(), 2);

    deletePlaylist(context, loaded[1]);
    EXPECT_EQ(services.calls.last(), QStringLiteral("undo toast Deleted “Road Trip”"));
    // Pressed before the clock moves, while the delete is still waiting.
    services.lastUndo();
    clock.advance(6000);
    // The condition cannot come true, so this just runs the event loop for 50 ms and gives a
    // delete that was wrongly started the time to reach the backend.
    runUntil([] { return false; }, 50ms);
    EXPECT_TRUE(folders->callsTo(QStringLiteral("deletePlaylist")).isEmpty());
    EXPECT_TRUE(toasts.isEmpty()); // an undone delete says nothing

    // Set before the second delete, which nobody undoes: moving the clock by 6000 ms lets it go
    // out, and the refusal comes back as a message.
    folders->failOn(QStringLiteral("deletePlaylist"), QStringLiteral("The server refused."));
    deletePlaylist(context, loaded[0]);
    clock.advance(6000);
    ASSERT_TRUE(runUntil([&] { return !toasts.isEmpty(); }, 5s));
    EXPECT_EQ(toasts, (QStringList{"Could not delete “Gym”: The server refused."}));
}

TEST_F(MenusFixture, thePlaylistTracksStayWithinTheSelectedLibraries) {
    ks::Track inside = kstest::trackIn(QStringLiteral("t1"), QStringLiteral("In"), kstest::lib("fold-lib"));
    // Both libraries have to be listed by the source, or the filter below would have nothing to
    // choose between.
    folders->libraryList = {kstest::lib("fold-lib"), kstest::lib("other")};
    ks::Track outside = kstest::trackIn(QStringLiteral("t2"), QStringLiteral("Out"), kstest::lib("other"));
    folders->playlistEntries.insert(QStringLiteral("p1"), {{QStringLiteral("e1"), inside}, {QStringLiteral("e2"), outside}});
    folders->allPlaylists = {ks::Playlist{.id = QStringLiteral("p1"), .title = QStringLiteral("Road Trip")}};
    const ks::Playlist playlist{.id = QStringLiteral("f~p1"), .title = QStringLiteral("Road Trip")};
    // With no filter set, tracks of both libraries come back, their ids now prefixed.
    EXPECT_EQ(kstest::idsOf(runTask(playlistTracks(context, playlist))), (QStringList{"f~t1", "f~t2"}));
    filter.useSource(QStringLiteral("folders"));
    // Chosen by the combined id "f~fold-lib", where the fake knows the library as "fold-lib".
    // "f~t2" lies in the other one and drops out.
    filter.only({kstest::lib("f~fold-lib")}, combined.libraries());
    EXPECT_EQ(kstest::idsOf(runTask(playlistTracks(context, playlist))), (QStringList{"f~t1"}));
    // The store learned what the playlist holds.
    EXPECT_TRUE(playlists.librariesOf(QStringLiteral("f~p1")).has_value());
}

TEST_F(MenusFixture, theNowPlayingMenuWithAndWithoutAPageStack) {
    ks::Track track = kstest::trackIn(QStringLiteral("s~t1"), QStringLiteral("Glass"), kstest::lib("s~srv-lib"), QStringLiteral("s~al"));
    track.artistName = QStringLiteral("Maren Holt");
    track.artists = {{"Maren Holt", QStringLiteral("s~maren")}};
    track.albumTitle = QStringLiteral("Tidewater");
    track.rating = 4;
    track.contributors = {{ks::CreditRole::producer, QStringLiteral("Pat"), std::nullopt, std::nullopt}};
    // The same track under the server's bare id, so that the backend knows the track rated below.
    ks::Track stored = track;
    stored.id = QStringLiteral("t1");
    server->allTracks = {stored};
    runTask(ratings.set(combined, QStringLiteral("s~t1"), 8)); // a newer rating than the track's own

    // Returns no page, but it is set, and that is what brings the "Go to", "Credits…" and "Found
    // in…" lines into the menu.
    const PageNavigator navigator = [] { return static_cast<QObject*>(nullptr); };
    const QList<FxMenuEntry> full = nowPlayingMenu(context, track, navigator);
    EXPECT_EQ(labels(full), (QStringList{"Add to playlist", "—", "Start radio", "Rate | L", "Turn off", "Go to artist",
                                         "Go to album", "Credits…", "Found in…", "—", "Edit metadata… | E"}));
    // 8 from the store, not the 4 that the track carries.
    EXPECT_TRUE(services.calls.contains(QStringLiteral("rate entry s~t1 8")));
    // The track is looked for by its own id; the "-" shows that no album id was passed.
    EXPECT_TRUE(services.calls.contains(QStringLiteral("found in Glass - s~t1")));
    services.calls.clear();
    choose(full, QStringLiteral("Go to album"));
    choose(full, QStringLiteral("Start radio"));
    EXPECT_EQ(services.calls, (QStringList{"album s~al Tidewater", "radio s~t1 s~t1"}));
    choose(full, QStringLiteral("Go to artist"));
    // Opening an artist goes through an asynchronous task, so its call may come after the tap has
    // returned, unlike the two before it.
    ASSERT_TRUE(runUntil([&] { return services.calls.size() == 3; }, 5s));
    EXPECT_EQ(services.calls.last(), QStringLiteral("artist s~maren Maren Holt on stack"));

    const QList<FxMenuEntry> bare = nowPlayingMenu(context, track);
    // Without a navigator the lines that lead to a page are gone, and the divider before the
    // metadata line stays.
    EXPECT_EQ(labels(bare), (QStringList{"Add to playlist", "—", "Start radio", "Rate | L", "Turn off", "—", "Edit metadata… | E"}));
    // The shell's edit command runs the line labelled "E": the editor is not there yet, and says so.
    const std::optional<FxMenuEntry> edit = fxMenuLineWith(bare, QStringLiteral("E"));
    ASSERT_TRUE(edit && edit->onTap);
    edit->onTap();
    EXPECT_EQ(toasts, (QStringList{UnavailableEditors::metadataEditorMissing()}));
}

TEST_F(MenusFixture, artistAndComposerMenus) {
    const ks::Artist artist = kstest::artist(QStringLiteral("s~maren"), QStringLiteral("Maren Holt"), kstest::lib("s~srv-lib"));
    EXPECT_EQ(labels(artistMenu(context, artist)),
              (QStringList{"Play | ↵", "Shuffle", "Start radio", "—", "Play next | Alt ↵", "Add to queue | ⇧↵",
                           "Add to playlist", "—", "Rate", "Turn off", "—", "Edit metadata… | E"}));
    // The third argument asks for the composer's form of the menu, which leaves out the radio,
    // "Turn off" and the metadata line.
    EXPECT_EQ(labels(artistMenu(context, artist, true)),
              (QStringList{"Play | ↵", "Shuffle", "—", "Play next | Alt ↵", "Add to queue | ⇧↵", "Add to playlist", "—", "Rate"}));
    // With a split store, the separation entries follow.
    editors.isSplit = [](const QString& id) { return id == QStringLiteral("s~maren"); };
    EXPECT_EQ(labels(artistMenu(context, artist, true)).last(), QStringLiteral("Undo separation"));
    choose(artistMenu(context, artist), QStringLiteral("Turn off"));
    ASSERT_EQ(turnedOff.items().size(), 1);
    // The stored item keeps the artist's library along with the artist.
    EXPECT_EQ(turnedOff.items().first().library, QStringLiteral("s~srv-lib"));
}

TEST_F(MenusFixture, qmlViewsReachTheMenusAndCardActionsThroughTheRecordsTheyHold) {
    QJSEngine engine;
    auto* menus = new FxItemMenus(context);
    QJSValue wrapped = engine.newQObject(menus); // the engine owns it from here
    const ks::Album album = albumOf("f~a1", "Tidewater", "f~fold-lib");
    // The record is the form in which a QML view holds an album; the menu has to rebuild the album
    // from it.
    const QVariantMap record = albumMap(album);

    const QJSValue entries = menus->albumMenu(record);
    ASSERT_TRUE(entries.isArray());
    EXPECT_EQ(entries.property(0).property("label").toString(), QStringLiteral("Play"));
    EXPECT_EQ(entries.property(0).property("shortcut").toString(), QStringLiteral("↵"));
    // Building the menu has already recorded its rating and "Found in…" lines, which are not
    // wanted in the check below.
    services.calls.clear();
    // Calls the function through the script value, as a QML menu would, and it must end in the
    // same run as the C++ entry.
    entries.property(0).property("onTap").call();
    EXPECT_EQ(services.calls, (QStringList{"run 0 Tidewater [f~a1,f~maren] pic"}));
    // A record that is not an album gives no menu.
    EXPECT_EQ(menus->albumMenu({{"id", 3}}).property("length").toInt(), 0);

    // The card's play: a book plays as a book.
    services.books = {QStringLiteral("f~a1")};
    menus->playAlbum(record);
    EXPECT_EQ(services.calls.last(), QStringLiteral("book f~a1"));

    // The off flag follows the store, and the version tells bound cards to ask again.
    int changed = 0;
    QObject::connect(menus, &FxItemMenus::offChanged, [&] { ++changed; });
    EXPECT_FALSE(menus->albumOff(record));
    // The artist is turned off, not the album: the card counts as off through its artist.
    turnedOff.set({OffItem{ks::ItemKind::artist, QStringLiteral("f~maren"), QStringLiteral("Maren Holt"), std::nullopt, std::nullopt}}, true);
    EXPECT_TRUE(menus->albumOff(record));
    // One change in the store gives one signal and moves the version by one, from 0 to 1.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(menus->offVersion(), 1);
}
