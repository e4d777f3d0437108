// Adding tracks to playlists: which tracks go in, the one-line report word for word, the picker's
// offer, new playlists and the confirmation before many tracks.
#include "app/ui/library/common/play_actions.h"

#include "app/smart/smart_rules.h"
#include "tests/app/ui/library/library_fixture.h"

using namespace app;

namespace {

// Runs the adding against the fixture's fake source. Folder tracks can go into the playlists made
// here, server tracks can't, and entriesOf() shows what the source really holds afterwards.
class AddToPlaylistTest : public kstest::LibraryTest {
protected:
    // Runs the coroutine to its end and hands on its result: the report, or nullopt when the
    // confirmation said no. An exception passes through to the test. With the default empty
    // confirm nobody is asked, however many tracks there are.
    std::optional<QString> add(const ks::Playlist& playlist, const QList<ks::Track>& tracks, ConfirmAdd confirm = {}) {
        return run(PlayActions::addTracksTo(*combined_, playlists_, playlist, tracks, std::move(confirm)));
    }
    // Both ends are included: folderTracks(1, 7) makes t1 to t7.
    QList<ks::Track> folderTracks(int from, int to) {
        QList<ks::Track> made;
        for (int i = from; i <= to; ++i) made.append(folderTrack(QStringLiteral("t%1").arg(i)));
        return made;
    }
};

// A free coroutine whose parameters are copied into its own frame, so the lambdas that call it
// need not outlive it. The list behind asked must, as only its pointer is copied.
QCoro::Task<bool> answer(bool yes, QList<int>* asked, int count) {
    asked->append(count);
    co_return yes;
}

} // namespace

TEST_F(AddToPlaylistTest, theReportSaysWhatWentInWhatWasThereAndWhatCannotGoIn) {
    const QList<ks::Track> mine = folderTracks(1, 7);
    const QList<ks::Track> theirs = {serverTrack(QStringLiteral("x1")), serverTrack(QStringLiteral("x2")),
                                     serverTrack(QStringLiteral("x3"))};
    struct Case {
        const char* name;
        QStringList holding;
        QList<ks::Track> tracks;
        QString message;
        QStringList after;
    };
    // In the first case ten tracks come in: t1 and t2 are there already, t3 to t7 are new and x1
    // to x3 belong to the server, hence 5, 2 and 3. Repeats are dropped before the wording is
    // chosen, so t1 given twice still reads as one track, and t1, t2, t1 reads as everything
    // added, with no number.
    const Case cases[] = {
        {"ten tracks, two there, three elsewhere", {"t1", "t2"}, mine + theirs,
         "Added 5 to \"Mix\"; 2 already in it, 3 from elsewhere can't go in it", {"t1", "t2", "t3", "t4", "t5", "t6", "t7"}},
        {"all new", {}, {mine[0], mine[1]}, "Added to \"Mix\"", {"t1", "t2"}},
        {"some there", {"t1"}, {mine[0], mine[1]}, "Added 1 to \"Mix\"; 1 already in it", {"t1", "t2"}},
        {"some elsewhere", {}, {mine[0], theirs[0]}, "Added 1 to \"Mix\"; 1 from elsewhere can't go in it", {"t1"}},
        {"the one track is there", {"t1"}, {mine[0]}, "Already in \"Mix\"", {"t1"}},
        {"one track twice, there", {"t1"}, {mine[0], mine[0]}, "Already in \"Mix\"", {"t1"}},
        {"both tracks there", {"t1", "t2"}, {mine[0], mine[1]}, "All of these are already in \"Mix\"", {"t1", "t2"}},
        {"none fits", {}, theirs, "\"Mix\" only holds tracks from where it lives, and these are elsewhere.", {}},
        {"a repeat counts once", {}, {mine[0], mine[1], mine[0]}, "Added to \"Mix\"", {"t1", "t2"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a playlist of its own, p1, p2 and so on, so that what one case adds can't
        // count as already there in the next.
        const QString raw = QStringLiteral("p%1").arg(++n);
        const ks::Playlist playlist = folderPlaylist(raw, QStringLiteral("Mix"), c.holding);
        EXPECT_EQ(add(playlist, c.tracks), std::optional<QString>(c.message)) << c.name;
        // The report is only words. This checks that the source holds the same result, with new
        // tracks after the old ones.
        EXPECT_EQ(entriesOf(raw), c.after) << c.name;
    }
}

TEST_F(AddToPlaylistTest, anUnreadablePlaylistTakesNothingAndAFailedAddPassesUp) {
    const ks::Playlist playlist = folderPlaylist(QStringLiteral("p1"), QStringLiteral("Mix"));
    const QList<ks::Track> tracks = folderTracks(1, 2);
    // Fails the first read only. Without knowing the contents, duplicates can't be told, so the
    // add stops with a sentence and never gets as far as writing.
    source_.failOn(QStringLiteral("playlistItems"), QStringLiteral("The folder is gone."), 1);
    EXPECT_EQ(add(playlist, tracks), std::optional<QString>("Could not check what is in \"Mix\": The folder is gone."));
    EXPECT_TRUE(source_.callsTo(QStringLiteral("addToPlaylist")).isEmpty());

    source_.failOn(QStringLiteral("addToPlaylist"), QStringLiteral("The disk is full."), 1);
    // Reading works again and the write fails. That is not turned into a report: the error reaches
    // the caller, who has to handle it.
    EXPECT_THROW(add(playlist, tracks), ks::Error);
}

TEST_F(AddToPlaylistTest, theConfirmationHearsTheCountOfNewTracksAndANoAddsNothing) {
    const QList<ks::Track> tracks = folderTracks(1, 30);
    const ks::Playlist playlist = folderPlaylist(QStringLiteral("p1"), QStringLiteral("Mix"), {"t1", "t2", "t3", "t4"});
    QList<int> asked;
    // Of the 30 tracks four are there already, so the question must name 26, the number that would
    // really go in. A no gives nullopt, which tells the caller there is nothing to report.
    EXPECT_EQ(add(playlist, tracks, [&](int count) { return answer(false, &asked, count); }), std::nullopt);
    EXPECT_EQ(asked, QList<int>{26});
    EXPECT_EQ(entriesOf(QStringLiteral("p1")).size(), 4);
    EXPECT_EQ(add(playlist, tracks, [&](int count) { return answer(true, &asked, count); }),
              std::optional<QString>("Added 26 to \"Mix\"; 4 already in it"));
}

TEST_F(AddToPlaylistTest, manyTracksAreConfirmedFromTwentySixOn) {
    // 25 is the last count that goes through unasked. It answers yes without opening a dialog.
    EXPECT_TRUE(run(PlayActions::confirmMany(context(), 25, QStringLiteral("Maren Holt"), QStringLiteral("Mix"))));
    EXPECT_TRUE(dialogs_.asked.isEmpty());

    // Two answers are queued for the three calls that ask. The last call finds none left, which
    // stands for a dialog closed without an answer.
    dialogs_.confirmations = {true, false};
    EXPECT_TRUE(run(PlayActions::confirmMany(context(), 26, QStringLiteral("Maren Holt"), QStringLiteral("Mix"))));
    EXPECT_FALSE(run(PlayActions::confirmMany(context(), 26, QStringLiteral("Maren Holt"), QStringLiteral("Mix"))));
    // A dismissed dialog answers no.
    EXPECT_FALSE(run(PlayActions::confirmMany(context(), 40, QStringLiteral("Maren Holt"), QStringLiteral("Mix"))));
    // The fake dialog records title, text, both buttons and a key in one line, so the wording and
    // the count in the title and button are checked together.
    EXPECT_EQ(dialogs_.asked.value(0), QStringLiteral("confirm Add 26 tracks? | That is every track of Maren Holt not "
                                                      "already in \"Mix\". | Cancel | Add 26 | addMany.confirm"));
}

TEST_F(AddToPlaylistTest, thePickerOffersNoSmartPlaylistAndAddsToTheChosenOne) {
    const QList<ks::Track> tracks = folderTracks(1, 2);
    const ks::Playlist mix = folderPlaylist(QStringLiteral("p1"), QStringLiteral("Mix"), {"t1"});
    ks::Playlist ruled = folderPlaylist(QStringLiteral("p2"), QStringLiteral("Ruled"));
    // The returned playlist is a copy, so the source's own entry is changed. Index 1 is p2, as the
    // list is in the order of creation. This playlist is smart through the rules in its summary,
    // p3 below through its flag, and the picker must leave out both.
    source_.allPlaylists[1].summary = SmartRules{}.summary();
    folderPlaylist(QStringLiteral("p3"), QStringLiteral("Server-smart"));
    source_.allPlaylists[2].smart = true;
    source_.allPlaylists[0].thumb = QStringLiteral("cover");
    folderPlaylist(QStringLiteral("p4"), QStringLiteral("Empty"));

    // The answer the fake picker will give. It has to be queued before the action runs.
    dialogs_.picks = {PlaylistPick::of(mix)};
    // The tracks are handed over as a coroutine, to be loaded when needed. It reads them from the
    // lambda's capture, so the lambda must live until the coroutine has finished.
    run(PlayActions::run(context(), PlayAction::addToPlaylist, [tracks]() -> QCoro::Task<QList<ks::Track>> { co_return tracks; },
                         QStringLiteral("Album a1")));
    QStringList offered, counts;
    for (const PickerRow& row : dialogs_.lastRows) offered << row.playlist.title, counts << row.countText;
    // Empty comes before Mix although it was created last, so the picker does not simply keep the
    // source's order.
    EXPECT_EQ(offered, (QStringList{"Empty", "Mix"}));
    EXPECT_EQ(counts, (QStringList{"0 tracks", "1 track"}));
    // Row 1 is Mix, the playlist given a thumb above. The picker gets an address for a picture of
    // size 64 and not the bare thumb id.
    EXPECT_EQ(dialogs_.lastRows.value(1).picture, QStringLiteral("fake:/image/cover?size=64"));
    EXPECT_EQ(dialogs_.asked, QStringList{"pick Album a1"});
    EXPECT_EQ(toasts_, QStringList{"Added 1 to \"Mix\"; 1 already in it"});
    EXPECT_EQ(entriesOf(QStringLiteral("p1")), (QStringList{"t1", "t2"}));
    Q_UNUSED(ruled);
}

TEST_F(AddToPlaylistTest, aNewPlaylistFromThePickerIsNamedAndABlankOrCancelledNameMakesNone) {
    const QList<ks::Track> tracks = folderTracks(1, 2);
    // Queues one choice of "new playlist" and one answer to the name prompt, then runs the whole
    // flow. A nullopt name plays the prompt being cancelled.
    const auto pickNew = [&](std::optional<QString> name) {
        dialogs_.picks = {PlaylistPick::newPlaylist()};
        dialogs_.names = {name};
        run(PlayActions::addToPlaylist(context(), tracks, QStringLiteral("Album a1")));
    };
    pickNew(QStringLiteral("  Road trip "));
    EXPECT_EQ(dialogs_.asked, (QStringList{"pick Album a1", "name New playlist | Album a1 | Name"}));
    ASSERT_EQ(source_.allPlaylists.size(), 1);
    // The spaces around the typed name are gone, and the toast below uses the trimmed name too.
    EXPECT_EQ(source_.allPlaylists[0].title, QStringLiteral("Road trip"));
    EXPECT_EQ(entriesOf(source_.allPlaylists[0].id), (QStringList{"t1", "t2"}));
    EXPECT_EQ(toasts_, QStringList{"Created \"Road trip\""});

    // Nothing but spaces trims to an empty name and is treated like a cancelled prompt: the
    // playlist count stays at one.
    pickNew(QStringLiteral("   "));
    pickNew(std::nullopt);
    EXPECT_EQ(source_.allPlaylists.size(), 1);

    // Tracks of two sources make no playlist: the refusal is the toast.
    toasts_.clear();
    dialogs_.picks = {PlaylistPick::newPlaylist()};
    dialogs_.names = {QStringLiteral("Both")};
    // One folder track and one server track: no single source could hold both, so nothing is
    // created even though a name was given.
    run(PlayActions::addToPlaylist(context(), {tracks[0], serverTrack(QStringLiteral("x1"))}, QStringLiteral("Mixed")));
    EXPECT_EQ(source_.allPlaylists.size(), 1);
    ASSERT_EQ(toasts_.size(), 1);
    EXPECT_FALSE(toasts_[0].startsWith(QStringLiteral("Created")));

    // A view that went away while the picker loaded shows no picker.
    shown_ = false;
    // The log still holds the dialogs of the earlier calls. Cleared, it shows whether this call
    // alone asked anything.
    dialogs_.asked.clear();
    run(PlayActions::addToPlaylist(context(), tracks, QStringLiteral("Album a1")));
    EXPECT_TRUE(dialogs_.asked.isEmpty());
}

TEST_F(AddToPlaylistTest, aNewPlaylistOffersItsSourcesOnlyWhenThereAreTwo) {
    // Names the server tag only. The folder source gets nullopt here and still has to come out
    // with a label, "Folders".
    context_.serverLabel = [](const QString& tag) -> std::optional<QString> {
        if (tag == QStringLiteral("s")) return QStringLiteral("Attic server");
        return std::nullopt;
    };
    // The context was changed after the fixture was set up, so the actions are built again from it
    // to pick up the new label function.
    actions_ = std::make_unique<LibraryActions>(context_);
    QStringList chips;
    for (const PlaylistHome& home : PlayActions::homesOf(context())) chips << home.tag + QStringLiteral(" ") + home.label;
    EXPECT_EQ(chips, (QStringList{"s Attic server", "f Folders"}));

    dialogs_.newPlaylists = {std::pair{QStringLiteral(" Name "), QStringLiteral("s")}};
    // The name comes back with its spaces, just as the dialog gave it, so callers of
    // promptForNewPlaylist can't count on a trimmed one.
    EXPECT_EQ(run(PlayActions::promptForNewPlaylist(context())), (std::optional<std::pair<QString, QString>>(
                                                                     std::pair{QStringLiteral(" Name "), QStringLiteral("s")})));
    EXPECT_EQ(dialogs_.lastHomes.size(), 2);

    // With the second source taken away one home is left, and there is nothing to choose between.
    combined_->setSources(&source_, {});
    EXPECT_EQ(PlayActions::homesOf(context()).size(), 1);
}

TEST(PlayActionsText, withoutDuplicatesKeepsTheFirstOfEachAndLeavesOutTheSeen) {
    // The order of first appearance is kept: the second a and the second b go, and c stays last.
    // In the next call b is left out because it is in the seen list, though it appears only once.
    EXPECT_EQ(PlayActions::withoutDuplicates({"a", "b", "a", "c", "b"}, {}), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(PlayActions::withoutDuplicates({"a", "b", "c"}, {"b"}), (QStringList{"a", "c"}));
    EXPECT_EQ(toString(PlayAction::playNext), QStringLiteral("PlayAction.playNext"));
}
