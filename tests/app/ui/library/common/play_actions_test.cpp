// The shared play actions over a real player, combined library and stores: the play menu's
// order, what each action hands the player, the turned-off rule, the toasts and what each
// failure is called.
#include "app/ui/library/common/play_actions.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/app/ui/library/menu_labels.h"

#include "ks_core/base/error.h"

using namespace app;
using kstest::menuLabels;

namespace {

// The counter goes up when the body runs, so one call of a loader adds exactly one. The tracks are
// taken by value because a coroutine keeps its own copy of its parameters, while `calls` stays a
// bare pointer and must outlive the task.
QCoro::Task<QList<ks::Track>> give(QList<ks::Track> tracks, int* calls) {
    ++*calls;
    co_return tracks;
}
// The `co_return` is never reached but has to stay: it makes this a coroutine, so the error is
// kept in the task and thrown where the task is awaited. Without it the throw would leave the call
// itself, before any task existed.
QCoro::Task<QList<ks::Track>> failWith(QString message) {
    throw ks::Error(message);
    co_return QList<ks::Track>{};
}

class PlayActionsTest : public kstest::LibraryTest {
protected:
    // Making the loader counts nothing; only calling it does. The lambda holds its own copy of the
    // tracks but a plain `this`, so it must not be called after the fixture is gone.
    TrackLoader counting(const QList<ks::Track>& tracks) {
        return [this, tracks] { return give(tracks, &loads_); };
    }
    void runAction(PlayAction action, TrackLoader load, const QString& label, QSet<QString> picked = {}) {
        run(PlayActions::run(context(), action, std::move(load), label, std::move(picked)));
    }
    // Nothing resets this within a test, so a test that runs several actions checks a running
    // total.
    int loads_ = 0;
};

} // namespace

TEST_F(PlayActionsTest, theMenuKeepsItsFixedOrderWhateverOrderTheActionsAreAskedIn) {
    const ks::RadioSeed seed = ks::RadioSeed::track(folderTrack(QStringLiteral("t1")));
    PlayEntries noHint;
    noHint.actions = {PlayAction::play};
    // An entry holding `std::nullopt` differs from no entry at all: it takes the key hint away, so
    // the row reads "Play", where the default would give "Play | ↵".
    noHint.shortcutFor.insert(PlayAction::play, std::nullopt);
    FxMenuEntry extra, tail;
    extra.label = QStringLiteral("Rate");
    extra.onTap = [] {};
    tail.label = QStringLiteral("Edit metadata…");
    tail.onTap = [] {};
    noHint.extra = {extra};
    noHint.tail = {tail};

    struct Case {
        const char* name;
        PlayEntries options;
        QStringList lines;
    };
    // The dash stands only between groups that both have rows. Asking for addToQueue then play
    // gives Play, a dash, Add to queue, while a radio alone or the queue actions alone give no
    // dash. Default options mean all five actions; an empty `actions` list means none of them.
    const Case cases[] = {
        {"all five", {}, {"Play | ↵", "Shuffle", "—", "Play next | Alt ↵", "Add to queue | ⇧↵", "Add to playlist"}},
        {"queue before play", {.actions = {PlayAction::addToQueue, PlayAction::play}}, {"Play | ↵", "—", "Add to queue | ⇧↵"}},
        {"play next with a radio", {.actions = {PlayAction::playNext}, .radio = seed, .radioShortcut = "R"},
         {"Start radio | R", "—", "Play next | Alt ↵"}},
        {"only a radio", {.actions = {}, .radio = seed}, {"Start radio"}},
        {"the second half only", {.actions = {PlayAction::addToQueue, PlayAction::playNext}},
         {"Play next | Alt ↵", "Add to queue | ⇧↵"}},
        {"no hint, extra and tail", noHint, {"Play", "—", "Rate", "—", "Edit metadata…"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menuLabels(PlayActions::entries(context(), QStringLiteral("Album"), counting({}), c.options)), c.lines)
            << c.name;
    // Building menus loads nothing.
    EXPECT_EQ(loads_, 0);
}

TEST_F(PlayActionsTest, aChosenEntryLoadsOncePerChoiceAndAReplacedOneRunsOnlyItsHandler) {
    const QList<ks::Track> album = {folderTrack(QStringLiteral("t1")), folderTrack(QStringLiteral("t2"))};
    int replaced = 0;
    PlayEntries options;
    // The handler takes the place of the action for this one entry; the other entries still go
    // through the loader.
    options.instead.insert(PlayAction::playNext, [&replaced] { ++replaced; });
    const QList<FxMenuEntry> entries = PlayActions::entries(context(), QStringLiteral("Album a1"), counting(album), options);

    kstest::chooseLine(entries, QStringLiteral("Play next"));
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(loads_, 0);

    kstest::chooseLine(entries, QStringLiteral("Add to queue"));
    // Choosing a line hands back no task to wait on, so the toast serves as the sign that the
    // action has finished. The load count and the queue are checked only after it.
    ASSERT_TRUE(kstest::runUntil([&] { return toasts_.contains(QStringLiteral("Added to queue: Album a1")); }));
    EXPECT_EQ(loads_, 1);
    EXPECT_EQ(queueIds(), (QStringList{"t1", "t2"}));
}

TEST_F(PlayActionsTest, eachActionHandsThePlayerTheTracksAndTellsWhatItDid) {
    const QList<ks::Track> album = {folderTrack(QStringLiteral("t1")), folderTrack(QStringLiteral("t2")),
                                    folderTrack(QStringLiteral("t3"))};
    // A successful play is silent: the label goes to the player as the context label and not into
    // a toast.
    runAction(PlayAction::play, counting(album), QStringLiteral("Album a1"));
    EXPECT_EQ(queueIds(), (QStringList{"t1", "t2", "t3"}));
    EXPECT_EQ(service().contextLabel(), QStringLiteral("Album a1"));
    EXPECT_FALSE(service().shuffled());
    EXPECT_TRUE(toasts_.isEmpty());

    const ks::Track extra = folderTrack(QStringLiteral("t9"), QStringLiteral("a2"));
    runAction(PlayAction::playNext, counting({extra}), QStringLiteral("Track t9"));
    // With t1, t2 and t3 queued, t9 has to come before t2. `value(0)` gives an empty string if
    // nothing is upcoming, so the check fails without reading past the end of the list.
    EXPECT_EQ(upcomingIds().value(0), QStringLiteral("t9"));
    runAction(PlayAction::addToQueue, counting({extra}), QStringLiteral("Track t9"));
    EXPECT_EQ(upcomingIds().last(), QStringLiteral("t9"));
    // Play added no toast, so just the two queue actions are listed. Each stays for 2000, half of
    // the 4000 that failures get.
    EXPECT_EQ(toasts_, (QStringList{"Playing next: Track t9", "Added to queue: Track t9"}));
    EXPECT_EQ(toastTimes_, (QList<int>{2000, 2000}));

    runAction(PlayAction::shuffle, counting(album), QStringLiteral("Album a1"));
    EXPECT_TRUE(service().shuffled());
    // One load each for play, play next, add to queue and shuffle: no action asks its loader
    // twice.
    EXPECT_EQ(loads_, 4);
}

TEST_F(PlayActionsTest, aListThatIsAllTurnedOffIsNotPlayedUnlessOneOfItIsPicked) {
    const QList<ks::Track> album = {folderTrack(QStringLiteral("t1")), folderTrack(QStringLiteral("t2"))};
    turnedOff_.set({OffItem::track(album[0]), OffItem::track(album[1])}, true);

    runAction(PlayAction::play, counting(album), QStringLiteral("Album a1"));
    EXPECT_TRUE(queueIds().isEmpty());
    EXPECT_EQ(toasts_, QStringList{"Everything in \"Album a1\" is turned off"});

    toasts_.clear();
    // Picking lifts the rule for the picked id alone: t2 plays although it is turned off, and t1
    // from the same list is still left out.
    runAction(PlayAction::play, counting(album), QStringLiteral("Album a1"), {album[1].id});
    EXPECT_EQ(queueIds(), QStringList{"t2"});
    EXPECT_TRUE(toasts_.isEmpty());

    // An empty list is not "all turned off": the queue actions still say what they did.
    runAction(PlayAction::addToQueue, counting({}), QStringLiteral("Nothing"));
    EXPECT_EQ(toasts_, QStringList{"Added to queue: Nothing"});
    EXPECT_EQ(queueIds(), QStringList{"t2"});
}

// The message names what failed: a failed add to a playlist no longer says it could not play.
TEST_F(PlayActionsTest, aFailureSaysWhichActionFailed) {
    struct Case {
        PlayAction action;
        QString toast;
    };
    // Five actions share three openings: play and shuffle "Could not play", the two queue actions
    // "Could not queue", and the playlist "Could not add". The error's own message follows the
    // colon, and the label "Album" does not appear.
    const Case cases[] = {
        {PlayAction::play, "Could not play: The server went away."},
        {PlayAction::shuffle, "Could not play: The server went away."},
        {PlayAction::playNext, "Could not queue: The server went away."},
        {PlayAction::addToQueue, "Could not queue: The server went away."},
        {PlayAction::addToPlaylist, "Could not add: The server went away."},
    };
    for (const Case& c : cases) {
        // Both records grow with every toast, so they are emptied for each case; otherwise the
        // second case would compare one expected toast with two.
        toasts_.clear();
        toastTimes_.clear();
        runAction(c.action, [] { return failWith(QStringLiteral("The server went away.")); }, QStringLiteral("Album"));
        EXPECT_EQ(toasts_, QStringList{c.toast}) << toString(c.action).toStdString();
        EXPECT_EQ(toastTimes_, QList<int>{4000});
    }

    // Without a toast host the action still runs and nothing is shown.
    context_.toast = nullptr;
    // The actions are built again from the changed context, so the run below goes through ones
    // made without a toast host.
    actions_ = std::make_unique<LibraryActions>(context_);
    toasts_.clear();
    runAction(PlayAction::play, counting({folderTrack(QStringLiteral("t1"))}), QStringLiteral("Album a1"));
    EXPECT_EQ(queueIds(), QStringList{"t1"});
    EXPECT_TRUE(toasts_.isEmpty());
}

TEST_F(PlayActionsTest, aRadioIsSavedWhenItPlaysAndAFreshOneIsForgottenWhenNothingPlays) {
    const ks::Track seedTrack = folderTrack(QStringLiteral("t1"));
    folderTrack(QStringLiteral("t2"));
    run(PlayActions::startRadio(context(), ks::RadioSeed::track(seedTrack), seedTrack));
    // This has to be an ASSERT, since the next lines index the first radio and that is not allowed
    // on an empty list.
    ASSERT_EQ(radios_.radios().size(), 1);
    EXPECT_EQ(radios_.radios()[0].name, QStringLiteral("Track t1 radio"));
    EXPECT_TRUE(radios_.radios()[0].pinned);
    EXPECT_EQ(toasts_.value(0), QStringLiteral("Starting Track t1 radio…"));
    EXPECT_EQ(service().contextLabel(), QStringLiteral("Track t1 radio"));

    // A library with nothing left to play: the radio made for it goes again; the one saved
    // before stays.
    toasts_.clear();
    source_.allTracks.clear();
    ks::RadioSeed nothing;
    nothing.kind = ks::RadioKind::genre;
    nothing.id = QStringLiteral("Polka");
    nothing.title = QStringLiteral("Polka");
    // The given name wins over the seed's title: both toasts say "Sunday polka" and not "Polka".
    run(PlayActions::startRadio(context(), nothing, std::nullopt, QStringLiteral("Sunday polka")));
    EXPECT_EQ(toasts_, (QStringList{"Starting Sunday polka…", "Found nothing to play for Sunday polka"}));
    // The count is one both before and after, so the radio for t1 was kept and the polka one did
    // not stay behind.
    EXPECT_EQ(radios_.radios().size(), 1);
}
