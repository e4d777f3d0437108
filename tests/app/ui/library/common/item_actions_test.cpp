// Ratings, bookmarks, the track and selection menus, credits, "Found in" and drops onto
// playlists, over the real combined library and stores.
#include "app/books/book.h"
#include "app/core/deletes_files.h"
#include "app/state/ratings_store.h"
#include "app/ui/library/books/book_actions.h"
#include "app/ui/library/common/found_in_model.h"
#include "app/ui/library/playlist/playlist_drop.h"
#include "app/ui/library/common/rating_actions.h"
#include "app/ui/library/track_lists/track_credits.h"
#include "app/ui/library/track_lists/track_menus.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/app/ui/library/menu_labels.h"

using namespace app;
using kstest::menuLabels;
using namespace std::chrono_literals;

namespace {

// Folders whose files can be deleted.
class DeletingFolders final : public kstest::FakeBackend, public DeletesFiles {
public:
    using FakeBackend::FakeBackend;
    // Says yes for every track, so in these tests a missing delete line comes from the setting or
    // from another source in the selection, not from this one.
    bool canDeleteFile(const ks::Track&) const override { return true; }
    QCoro::Task<FilesDeleted> deleteFiles(QStringList, qint64) override { co_return FilesDeleted{}; }
    QCoro::Task<std::pair<qint64, std::optional<QString>>> restoreFiles(QStringList) override {
        co_return std::pair<qint64, std::optional<QString>>{0, std::nullopt};
    }
    QString deletedFilesGo() const override { return QStringLiteral("to the trash"); }
};

class ItemActionsTest : public kstest::LibraryTest {
protected:
    // The submenu is a function that builds its lines when called, so each call here gives a fresh
    // list. An entry without one gives an empty list instead of calling an empty function.
    QStringList submenuOf(const FxMenuEntry& entry) { return entry.submenu ? menuLabels(entry.submenu()) : QStringList{}; }
};

// The first two characters of the id are the source's prefix and are reused for the artist and the
// library: "f~t1" gives the artist "f~maren" and the library "f~L1". The track is only a record
// and is not added to any fake source, so use folderTrack where a source has to know it.
ks::Track plainTrack(const QString& id, const QString& title) {
    ks::Track track;
    track.id = id;
    track.title = title;
    track.artistName = QStringLiteral("Maren Holt");
    track.artistId = id.left(2) + QStringLiteral("maren");
    track.library = ks::Library{id.left(2) + QStringLiteral("L1"), QStringLiteral("Music")};
    return track;
}

} // namespace

TEST_F(ItemActionsTest, theRateEntryShowsTheSharedRatingAndMarksItsStep) {
    struct Case {
        const char* name;
        QStringList ids;
        QList<double> ratings;
        QString entry;
        QString marked;     // the marked step, or ""
        bool clearEnabled;
    };
    // Ratings run to 10, two points for each star, so 7 reads as 3½. A value between steps is
    // rounded first: 4.6 becomes 5, which is 2½ stars. Ratings of 10, 10 and 8 share no value, so
    // no step is marked, but clearing stays possible because there is something to clear. Only the
    // case where every rating is 0 disables it.
    const Case cases[] = {
        {"one track at 7", {"f~t1"}, {7}, "Rate ~ 3½", "* 3½ stars", true},
        {"three that differ", {"f~t1", "f~t2", "f~t3"}, {10, 10, 8}, "Rate 3 tracks", "", true},
        {"two unrated", {"f~t1", "f~t2"}, {0, 0}, "Rate 2 tracks", "", false},
        {"4.6 counts as 5", {"f~t1"}, {4.6}, "Rate ~ 2½", "* 2½ stars", true},
        {"two at five stars", {"f~t1", "f~t2"}, {10, 10}, "Rate 2 tracks ~ 5", "* 5 stars | L", true},
    };
    for (const Case& c : cases) {
        const FxMenuEntry entry = rateMenuEntry(context(), c.ids, c.ratings, QStringLiteral("L"));
        EXPECT_EQ(menuLabels({entry}), QStringList{c.entry}) << c.name;
        const QStringList steps = submenuOf(entry);
        // In these labels a leading "* " stands for the marked step and parentheses for a disabled
        // line. Collecting every marked step, not just the first, also catches a menu that marks
        // two.
        QStringList marked;
        for (const QString& step : steps)
            if (step.startsWith(QStringLiteral("* "))) marked << step;
        EXPECT_EQ(marked, c.marked.isEmpty() ? QStringList{} : QStringList{c.marked}) << c.name;
        EXPECT_EQ(steps.last(), c.clearEnabled ? QStringLiteral("Clear rating") : QStringLiteral("(Clear rating)")) << c.name;
    }
    const QStringList allSteps{"5 stars | L", "4½ stars", "4 stars", "3½ stars", "3 stars", "2½ stars", "2 stars",
                               "1½ stars", "1 star", "½ star", "—", "(Clear rating)"};
    EXPECT_EQ(submenuOf(rateMenuEntry(context(), {"f~t1"}, {0}, QStringLiteral("L"))), allSteps);
}

TEST_F(ItemActionsTest, twentyRatingsWithTheThirdRefusedKeepNineteenAndShowOneToast) {
    QStringList ids;
    for (int i = 1; i <= 20; ++i) {
        const ks::Track made = folderTrack(QStringLiteral("t%1").arg(i));
        ids << made.id;
    }
    // The folders know no third track, so they refuse to rate it.
    source_.allTracks.removeAt(2);
    run(rateItems(context(), ids, 8));

    int kept = 0;
    for (const QString& id : ids) kept += ratings_.ratingOf(id) == 8;
    EXPECT_EQ(kept, 19);
    EXPECT_EQ(ratings_.ratingOf(QStringLiteral("f~t3")), 0);
    // Twenty calls show that the refusal of the third track did not stop the seventeen after it.
    // The refused one reads 0 again and leaves no unsaved 8 in the store.
    EXPECT_EQ(source_.callsTo(QStringLiteral("setRating")).size(), 20);
    // The message comes from the source, which knows its track as t3 without the "f~" prefix of
    // the combined library.
    EXPECT_EQ(toasts_, QStringList{"Could not save the rating: There is no item t3 to rate."});
    EXPECT_EQ(toastTimes_, QList<int>{4000});

    // Choosing a step of the menu writes through the same path.
    toasts_.clear();
    const FxMenuEntry entry = rateMenuEntry(context(), {ids[0]}, {8});
    kstest::chooseLine(entry.submenu(), QStringLiteral("Clear rating"));
    ASSERT_TRUE(kstest::runUntil([&] { return ratings_.ratingOf(ids[0]) == 0; }));
    EXPECT_TRUE(toasts_.isEmpty());
}

TEST_F(ItemActionsTest, aBookmarkIsTitledWithThePlaceInTheWholeBookAndKeepsThatPlace) {
    // The title counts from the start of the book, the stored mark from the start of its file.
    // With files of 10, 20, 30 and 60 minutes, file 2 starts at 30:00, so 75 seconds into it is
    // 31:15. File 3 starts at 1:00:00, so 2:05 into it is 1:02:05.
    Book book;
    book.id = QStringLiteral("f~book");
    book.title = QStringLiteral("The Long Read");
    for (int minutes : {10, 20, 30, 60}) {
        ks::Track part = plainTrack(QStringLiteral("f~p%1").arg(minutes), QStringLiteral("Part"));
        part.duration = std::chrono::minutes(minutes);
        book.files.append(part);
    }
    struct Case {
        BookPlace place;
        QString title;
    };
    const Case cases[] = {
        {BookPlace{.file = 2, .offset = 75s}, "Bookmark at 31:15"},
        {BookPlace{.file = 3, .offset = 2min + 5s}, "Bookmark at 1:02:05"},
    };
    for (const Case& c : cases) {
        // Cleared in each round so that the comparison below sees just this round's prompt.
        dialogs_.asked.clear();
        dialogs_.names = {QStringLiteral("  Where it turns  ")};
        run(BookActions::addBookmarkAt(context(), book, c.place));
        EXPECT_EQ(dialogs_.asked, QStringList{"name " + c.title + " |  | Note (optional)"});
        clock_.advance(10'000); // the next one is asked for later
    }
    const QList<BookMark> marks = shelf_.marksOf(book.id);
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].file, 2);
    EXPECT_EQ(marks[0].offset, 75s);
    // The typed note had two spaces on either side; they are trimmed before it is stored.
    EXPECT_EQ(marks[0].note, QStringLiteral("Where it turns"));
    // A new FakeClock reads the same start time as the fixture's clock did when the first mark was
    // made. That clock was moved on only after the mark, so the two times agree.
    EXPECT_EQ(marks[0].made, ks::TimePoint(std::chrono::milliseconds(kstest::FakeClock().nowMs())));
    EXPECT_EQ(marks[1].offset, 2min + 5s);

    // A cancelled prompt adds nothing; an empty note still adds the mark.
    dialogs_.names = {std::nullopt};
    run(BookActions::addBookmarkAt(context(), book, BookPlace{.file = 0, .offset = 1s}));
    EXPECT_EQ(shelf_.marksOf(book.id).size(), 2);
    dialogs_.names = {QString()};
    run(BookActions::addBookmarkAt(context(), book, BookPlace{.file = 0, .offset = 1s}));
    EXPECT_EQ(shelf_.marksOf(book.id).size(), 3);

    // Without a book in the player there is nothing to mark.
    dialogs_.asked.clear();
    run(BookActions::addBookmark(context()));
    EXPECT_TRUE(dialogs_.asked.isEmpty());
}

TEST_F(ItemActionsTest, theAudiobookLibrariesComeFromTheSettings) {
    // Missing settings and settings that name no book library both give an empty set, so a caller
    // needs no null check of its own.
    EXPECT_TRUE(BookActions::libraries(nullptr).isEmpty());
    EXPECT_TRUE(BookActions::libraries(&settings_).isEmpty());
    run(settings_.setBookLibrary(QStringLiteral("f~L2"), true));
    EXPECT_EQ(BookActions::libraries(&settings_), QSet<QString>{"f~L2"});
}

TEST_F(ItemActionsTest, theTrackMenuFitsTheTrack) {
    DeletingFolders folders{QStringLiteral("folders"), QStringLiteral("Your folders")};
    folders.libraryList = source_.libraryList;
    combined_->setSources(&folders, {{QStringLiteral("s"), &server_}});

    ks::Track local = plainTrack(QStringLiteral("f~t1"), QStringLiteral("Tidewater"));
    local.albumId = QStringLiteral("f~a1");
    local.albumTitle = QStringLiteral("Coast");
    // Only the album's id is removed and its title stays, so this case shows that "Go to album"
    // depends on the id.
    ks::Track noAlbum = local;
    noAlbum.albumId.reset();
    // An opened file has the "o~" prefix. It carries an artist and a composer, yet its menu offers
    // neither as a place to go; the credits can still be read.
    ks::Track opened = plainTrack(QStringLiteral("o~x1"), QStringLiteral("Loose file"));
    opened.contributors = {ks::Credit{ks::CreditRole::composer, QStringLiteral("Ida Brenn"), std::nullopt, std::nullopt}};
    // The book's track has the same composer credit as the opened file, but being in an audiobook
    // library it gets neither "Go to composer" nor "Credits…". Without the credit the case would
    // prove nothing.
    ks::Track book = plainTrack(QStringLiteral("f~b1"), QStringLiteral("Chapter One"));
    book.library.id = QStringLiteral("f~Books");
    book.albumId = QStringLiteral("f~book");
    book.contributors = opened.contributors;
    ks::Track credited = local;
    credited.contributors = opened.contributors;

    const QStringList head{"Play next | Alt ↵", "Add to queue | ⇧↵", "Add to playlist", "—", "Play | ↵", "Start radio",
                           "Rate", "Turn off"};
    const QStringList foot{"Found in…", "—", "Edit metadata… | E"};
    struct Case {
        const char* name;
        ks::Track track;
        bool deleteOn;
        QStringList middle;
        QStringList end;
    };
    // This has to be set before the loop, because every case builds its context there and the
    // book's track is recognised by its library id alone.
    bookLibraries_ = {QStringLiteral("f~Books")};
    const Case cases[] = {
        {"a local track", local, false, {"Go to artist", "Go to album"}, {}},
        {"without an album", noAlbum, false, {"Go to artist"}, {}},
        {"an opened file", opened, false, {"Credits…"}, {}},
        {"a book's track", book, false, {"Go to artist", "Go to album"}, {}},
        {"with credits", credited, false, {"Go to artist", "Go to composer", "Go to album", "Credits…"}, {}},
        {"with deleting on", local, true, {"Go to artist", "Go to album"}, {"Delete file…"}},
    };
    for (const Case& c : cases) {
        // Written in every round, also when off, so no case depends on the setting left by the one
        // before it.
        run(settings_.setDeleteFilesOn(c.deleteOn));
        EXPECT_EQ(menuLabels(trackMenu(context(), c.track, [] {})), head + c.middle + foot + c.end) << c.name;
    }

    // The menu's own Play runs the caller's play; Play next goes to the player with the track.
    int played = 0;
    const ks::Track playable = folderTrack(QStringLiteral("t5"));
    // The player has to get a track that its source really knows. folderTrack registers t5 with
    // source_, so source_ takes its place in the combined library again before the menu is used.
    combined_->setSources(&source_, {{QStringLiteral("s"), &server_}});
    const QList<FxMenuEntry> menu = trackMenu(context(), playable, [&played] { ++played; });
    kstest::chooseLine(menu, QStringLiteral("Play"));
    EXPECT_EQ(played, 1);
    kstest::chooseLine(menu, QStringLiteral("Play next"));
    // Playing next runs asynchronously, and its toast is the sign that it is done. The queue is
    // read only after that.
    ASSERT_TRUE(kstest::runUntil([&] { return toasts_.contains(QStringLiteral("Playing next: Track t5")); }));
    EXPECT_EQ(queueIds(), QStringList{"t5"});
}

TEST_F(ItemActionsTest, theSelectionMenuActsOnEveryTrackAndDeletesOnlyWhenEverySourceCan) {
    DeletingFolders folders{QStringLiteral("folders"), QStringLiteral("Your folders")};
    folders.libraryList = source_.libraryList;
    combined_->setSources(&folders, {{QStringLiteral("s"), &server_}});
    run(settings_.setDeleteFilesOn(true));
    ks::Track a = plainTrack(QStringLiteral("f~t1"), QStringLiteral("One"));
    ks::Track b = plainTrack(QStringLiteral("f~t2"), QStringLiteral("Two"));
    ks::Track c = plainTrack(QStringLiteral("f~t3"), QStringLiteral("Three"));
    // Only this track gets an album id, so turning that album off further down affects c and
    // leaves a and b to their own entries.
    c.albumId = QStringLiteral("f~a1");
    const ks::Track onServer = plainTrack(QStringLiteral("s~x1"), QStringLiteral("Far"));

    const QStringList start{"Play | ↵", "—", "Play next | Alt ↵", "Add to queue | ⇧↵", "Add to playlist", "—",
                            "Rate 3 tracks"};
    const QStringList deletable = start + QStringList{"Turn off 3 tracks", "—", "Edit metadata for 3… | E", "Delete 3 files…"};
    const QStringList notDeletable = start + QStringList{"Turn off 3 tracks", "—", "Edit metadata for 3… | E"};
    EXPECT_EQ(menuLabels(selectionMenuFor(context(), {a, b, c})), deletable);
    // A single track from a source that cannot delete files removes the delete line for the whole
    // selection, even though the other two could be deleted. The metadata line is not affected.
    EXPECT_EQ(menuLabels(selectionMenuFor(context(), {a, b, onServer})), notDeletable);

    // Off only through its album still counts as on: the selection is turned off, then on.
    turnedOff_.set({OffItem::track(a), OffItem::track(b), OffItem{ks::ItemKind::album, *c.albumId, "A", {}, {}}}, true);
    const QList<FxMenuEntry> mixed = selectionMenuFor(context(), {a, b, c});
    EXPECT_TRUE(kstest::menuLine(mixed, QStringLiteral("Turn off 3 tracks")));
    kstest::chooseLine(mixed, QStringLiteral("Turn off 3 tracks"));
    // The menu has to be built again, since its labels were worked out from the state at the time
    // it was made. By now c has an entry of its own, so the line offers to turn all three on.
    const QList<FxMenuEntry> allOff = selectionMenuFor(context(), {a, b, c});
    kstest::chooseLine(allOff, QStringLiteral("Turn on 3 tracks"));
    // These ask about the tracks' own entries, not about whether the album of c is off.
    EXPECT_FALSE(turnedOff_.isOff(ks::ItemKind::track, c.id));
    EXPECT_FALSE(turnedOff_.isOff(ks::ItemKind::track, a.id));

    // The editor and the deletion say they are not here yet instead of pretending.
    kstest::chooseLine(selectionMenuFor(context(), {a, b, c}), QStringLiteral("Delete 3 files…"));
    EXPECT_EQ(toasts_.last(), UnavailableEditors::deletingMissing());
}

TEST(TrackCredits, rowsGoArtistsFirstThenRolesInTheirOrderWithoutRepeats) {
    ks::Track track;
    track.artistName = QStringLiteral("Ann Lee");
    track.artists = {ks::ArtistRef{QStringLiteral("Ann Lee"), QStringLiteral("f~ann")}};
    const auto credit = [](ks::CreditRole role, const char* name, std::optional<QString> note = std::nullopt) {
        return ks::Credit{role, QString::fromUtf8(name), std::nullopt, note};
    };
    // The credits are out of order on purpose: the lyricist comes first here but is shown after
    // the performer. The composer is listed twice and must give one name, while the same person
    // under two roles keeps a row in each.
    track.contributors = {credit(ks::CreditRole::lyricist, "Bo Tran"), credit(ks::CreditRole::composer, "Bo Tran"),
                          credit(ks::CreditRole::performer, "Cy Moss", QStringLiteral("violin")),
                          credit(ks::CreditRole::composer, "Bo Tran"), credit(ks::CreditRole::other, "Di Wu")};
    QStringList shown;
    for (const CreditRow& row : creditRows(track)) {
        QStringList names;
        for (const CreditName& name : row.names) names << name.artist.name + (name.note ? " (" + *name.note + ")" : "");
        shown << row.label + ": " + names.join(", ");
    }
    EXPECT_EQ(shown, (QStringList{"Artist: Ann Lee", "Composer: Bo Tran", "Performer: Cy Moss (violin)",
                                  "Lyricist: Bo Tran", "Other: Di Wu"}));

    // A name of spaces only counts as no name, so the artist row is left out instead of being
    // shown empty.
    ks::Track blank;
    blank.artistName = QStringLiteral("  ");
    EXPECT_TRUE(creditRows(blank).isEmpty());
}

TEST_F(ItemActionsTest, foundInListsTheVisibleHoldersAndSaysHowFarTheLookGot) {
    const ks::Track wanted = folderTrack(QStringLiteral("t1"));
    const ks::Track other = folderTrack(QStringLiteral("t2"));
    for (int i = 1; i <= 3; ++i) folderPlaylist(QStringLiteral("p%1").arg(i), QStringLiteral("List %1").arg(i));
    // The model is made before the playlists are loaded, so it starts without a total to count
    // against and has to follow the store from then on.
    FoundInModel model(combined_.get(), &playlists_, &filter_, QStringLiteral("Track t1"), {wanted.id}, std::nullopt, {});
    EXPECT_TRUE(model.looking());
    EXPECT_EQ(model.progress(), QStringLiteral("Loading playlists"));

    run(playlists_.load(*combined_));
    EXPECT_EQ(model.progress(), QStringLiteral("0 of 3 playlists looked through"));
    // Noting a playlist's items is what counts it as looked through, whether or not it holds the
    // track. List 1 has only the other track, so progress reaches 2 of 3 with just one row.
    playlists_.noteItems(QStringLiteral("f~p1"), {{QStringLiteral("e1"), other}});
    playlists_.noteItems(QStringLiteral("f~p2"), {{QStringLiteral("e2"), wanted}, {QStringLiteral("e3"), other}});
    EXPECT_EQ(model.progress(), QStringLiteral("2 of 3 playlists looked through"));
    EXPECT_TRUE(model.emptyText().isEmpty());
    ASSERT_EQ(model.rows().size(), 1);
    EXPECT_EQ(model.rows()[0].playlist.title, QStringLiteral("List 2"));
    // Two entries were noted for List 2, yet the detail says 0. The number is therefore not a
    // count of the noted entries; the playlists were made here without tracks.
    EXPECT_EQ(model.rows()[0].detail, QStringLiteral("0 tracks"));

    playlists_.noteItems(QStringLiteral("f~p3"), {{QStringLiteral("e4"), other}});
    EXPECT_FALSE(model.looking());

    // A playlist hidden by the library selection is not listed; then nothing holds the track.
    filter_.only({ks::Library{QStringLiteral("s~S1"), {}}}, {ks::Library{QStringLiteral("s~S1"), {}}, wanted.library});
    EXPECT_TRUE(model.rows().isEmpty());
    EXPECT_EQ(model.emptyText(), QStringLiteral("No playlist has this track."));

    // For an album: how many of its tracks, of all the playlist's.
    filter_.selectAll();
    // An album id takes the place of the track ids. The store already knows all the items, so the
    // rows are there at once. Lists 1 and 3 hold t2 and List 2 holds both tracks, so every
    // playlist has something of the album.
    FoundInModel album(combined_.get(), &playlists_, &filter_, QStringLiteral("Album a1"), {}, QStringLiteral("f~a1"), {});
    ASSERT_EQ(album.rows().size(), 3);
    EXPECT_EQ(album.rows()[1].detail, QStringLiteral("2 of its 0 tracks"));
}

TEST_F(ItemActionsTest, aDragCarriesItsLabelAndADropReportsOrNamesTheFailure) {
    const QList<ks::Track> tracks = {folderTrack(QStringLiteral("t1")), folderTrack(QStringLiteral("t2")),
                                     folderTrack(QStringLiteral("t3"))};
    int taken = 0;
    // The callback below captures this by reference, so a second call during the drag would see
    // whatever it holds by then.
    QList<ks::Track> selection = tracks;
    std::unique_ptr<PlaylistDrop> three(PlaylistDrop::tracks([&] { ++taken; return selection; },
                                                             [](const QList<ks::Track>&) { return QStringLiteral("art"); }));
    EXPECT_EQ(three->label(), QStringLiteral("3 tracks"));
    selection = {tracks[0]}; // a change of the selection during the drag changes nothing
    EXPECT_EQ(three->art(), QStringLiteral("art"));
    // Label and art have both been asked for, yet the selection was read once. Had it been read
    // again, the drag would now carry one track while its label still said three.
    EXPECT_EQ(taken, 1);
    std::unique_ptr<PlaylistDrop> one(PlaylistDrop::tracks([&] { return selection; }, {}));
    EXPECT_EQ(one->label(), QStringLiteral("Track t1"));
    // The empty function given for the art must not be called; the drag then simply has no
    // picture.
    EXPECT_EQ(one->art(), QString());
    ks::Album blank;
    blank.id = QStringLiteral("f~a9");
    blank.title = QStringLiteral("   ");
    std::unique_ptr<PlaylistDrop> album(PlaylistDrop::albumDrop(combined_.get(), blank));
    EXPECT_EQ(album->label(), QStringLiteral("Unknown album"));

    // The playlist already holds t1, so of the three dragged tracks two are added and one is
    // reported as already there. The total of three also confirms that the loader uses the tracks
    // taken at the start, not the selection of one.
    const ks::Playlist mix = folderPlaylist(QStringLiteral("p1"), QStringLiteral("Mix"), {"t1"});
    run(dropOnPlaylist(context(), mix, three->loader()));
    EXPECT_EQ(toasts_, QStringList{"Added 2 to \"Mix\"; 1 already in it"});
    run(dropOnPlaylist(context(), mix, three->loader()));
    EXPECT_EQ(toasts_.last(), QStringLiteral("All of these are already in \"Mix\""));
    // The failure is set up after the album's drop was made and still reaches the toast, so the
    // album's tracks are read when the loader runs and not when the drag begins.
    source_.failOn(QStringLiteral("tracksForAlbum"), QStringLiteral("The folder is gone."), 1);
    run(dropOnPlaylist(context(), mix, album->loader()));
    EXPECT_EQ(toasts_.last(), QStringLiteral("Could not add to \"Mix\": The folder is gone."));
    EXPECT_EQ(toastTimes_.last(), 2000);

    // Smart playlists take no drops.
    ks::Playlist smart = mix;
    smart.smart = true;
    EXPECT_TRUE(acceptsDrops(context(), mix));
    EXPECT_FALSE(acceptsDrops(context(), smart));
}
