// The queue card in a real window over a real player (libmpv with no sound output) playing FLAC
// files the fixtures make: its row limit, a drag that reorders the queue, the endless note, and
// clearing the history it shows while the plays of a source that is not connected stay.
// Screenshots: the queue in endless play, today's history.
#include "app/playback/play_history.h"
#include "app/state/preferences.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/now_playing/queue/queue_card.h"
#include "tests/app/ui/now_playing/bar/bar_world.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::BarWorld;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {

// The card reports a picked view through pickView, and this host writes it back to card.view. The
// clicks on the history button in the last test rely on that round trip. The card is 16 px less
// high than the window, so the window's height bounds how many rows fit.
const QString cardQml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    property alias card: card
    ShellCard {
        x: 8; y: 8; width: 400; height: parent.height - 16
        QueueCard { id: card; objectName: "card"; anchors.fill: parent; onPickView: (view) => card.view = view }
    }
}
)");

// The card's world: the player's, with a play history and the library actions in the tree.
class QueueWorld : public BarWorld {
public:
    // The stored play has to be in the preferences before PlayHistory is built on them. The tree
    // and the card get bare pointers, so this object owns the history and the view and must keep
    // both alive as long as the scene uses them.
    QueueWorld() {
        // The history holds a play of a source that is not connected now.
        ks::Track away;
        away.id = QStringLiteral("gone~t9");
        away.title = QStringLiteral("Elsewhere");
        // One minute in the past makes this play older than the ones a test adds, so it comes last
        // in the history, which runs from newest to oldest.
        const app::Play gone{away, ks::TimePoint(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch() - 60'000)),
                             QStringLiteral("gone")};
        runTask(scope->preferences->setString(app::PlayHistory::key,
                                              QString::fromStdString(nlohmann::ordered_json::array({gone.toJson()}).dump())));
        history = std::make_unique<app::PlayHistory>(*scope->preferences);
        tree.give(QStringLiteral("PlayHistory"), history.get());

        app::LibraryContext context;
        context.menu.library = &library();
        context.player = player.get();
        // Takes the place of the toast: it keeps the message and the undo step for a test to look
        // at and run. The parameter hides the member of the same name, hence this->undo. The first
        // argument isn't used.
        context.undoToast = [this](qint64, const QString& message, std::function<void()> undo) {
            undoMessage = message;
            this->undo = std::move(undo);
        };
        view = std::make_unique<app::LibraryView>(std::move(context));
    }
    // The scene belongs to the base class, whose members are destroyed after the ones declared
    // here. Left to that order, the window would still be there when the history and the view are
    // gone, so it is taken down first, by hand. A test that never showed the card has no scene to
    // take down.
    ~QueueWorld() {
        if (scene) {
            // The covers' textures are let go while the window still draws.
            for (QQuickItem* item : scene->root()->findChildren<QQuickItem*>())
                if (item->property("address").isValid()) item->setProperty("address", QString());
            scene->waitForFrame();
            scene.reset();
        }
        view.reset();
    }

    // `count` tracks of one 3-minute file.
    QList<ks::Track> tracks(int count) {
        const ks::Track made = track(QStringLiteral("t"), QStringLiteral("Track"), 180, QStringLiteral("red"));
        QList<ks::Track> out;
        for (int i = 0; i < count; ++i) {
            // The copies differ in id and title only and share the one file and its 180 s.
            // Numbering starts at 0, so the first is s~t0, "Track 0".
            ks::Track t = made;
            t.id = QStringLiteral("s~t%1").arg(i);
            t.title = QStringLiteral("Track %1").arg(i);
            out.append(t);
        }
        return out;
    }
    // Starts a context and waits until its first track is the queue's current entry, so the list
    // must not be empty. When the wait runs out, the ASSERT leaves only this helper and the test
    // itself goes on.
    void playFrom(const QList<ks::Track>& list, const QString& label) {
        runTask(player->playContext(&library(), list, label, {}), 20s);
        ASSERT_TRUE(runUntil([&] { return player->queueEntry() && player->queueEntry()->track.id == list.first().id; }, 20s));
    }

    // Tall enough for 30 rows and the more row.
    QmlScene& showCard(QSize size = QSize(416, 1900)) {
        QmlScene& shown = show(cardQml, size);
        shown.item(QStringLiteral("card"))->setProperty("library", QVariant::fromValue<QObject*>(view.get()));
        return shown;
    }
    // Reads the model out of the scene, so showCard has to come first.
    app::QueueCardModel& model() const {
        return *scene->property(QStringLiteral("card"), "model").value<app::QueueCardModel*>();
    }
    QList<QQuickItem*> rows() const { return scene->items(QStringLiteral("queueRow")); }
    QStringList upcomingIds() const {
        QStringList ids;
        for (const app::QueueEntryPtr& entry : player->upcoming()) ids.append(entry->track.id);
        return ids;
    }

    std::unique_ptr<app::PlayHistory> history;
    std::unique_ptr<app::LibraryView> view;
    QString undoMessage;
    std::function<void()> undo;
};

// Gives 0 both when there is no more row and when it is hidden, whatever the model counts, so a
// number above 0 also proves that the row can be seen.
int moreCount(QmlScene& scene) {
    QQuickItem* more = scene.item(QStringLiteral("queue.more"));
    return more && more->isVisible() ? scene.property(QStringLiteral("card"), "model").value<app::QueueCardModel*>()->moreCount() : 0;
}

} // namespace

TEST(QueueCard, showsTwentyFiveRowsThenFiveMorePerPressAndStartsOverForANewContext) {
    QueueWorld world;
    const QList<ks::Track> tracks = world.tracks(41);
    QmlScene& scene = world.showCard();
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("queueEmpty"))->isVisible(); }));

    struct Step {
        int upcoming;
        QString label;
        int presses;
        int rows;
        int more;
    };
    // 25 up next fit; 26 leave one behind the more row until it is pressed; a new context with
    // 40 starts at 25 again, and one press shows 30.
    const QList<Step> steps{{25, QStringLiteral("Tidewater"), 0, 25, 0},
                            {26, QStringLiteral("Tidewater"), 0, 25, 1},
                            {26, QStringLiteral("Tidewater"), 1, 26, 0},
                            {40, QStringLiteral("Low Sun"), 0, 25, 15},
                            {40, QStringLiteral("Low Sun"), 1, 30, 10}};
    for (const Step& step : steps) {
        // A step without presses starts a new context; one with presses goes on from the step
        // before it, so the order of the list matters. The one extra track is the one that plays:
        // 25 up next take 26 tracks. With 40 up next a press shows 25 + 5 = 30 rows and leaves 10,
        // while with 26 it shows just the one that is left.
        if (step.presses == 0) world.playFrom(tracks.mid(0, step.upcoming + 1), step.label);
        for (int i = 0; i < step.presses; ++i) scene.click(scene.centreOf(scene.item(QStringLiteral("queue.more"))));
        const bool settled = runUntil([&] { return world.rows().size() == step.rows && moreCount(scene) == step.more; }, 5s);
        EXPECT_TRUE(settled) << step.upcoming << " up next, " << step.presses << " presses: " << world.rows().size()
                             << " rows, " << moreCount(scene) << " more";
    }
    EXPECT_EQ(world.model().moreText(), QStringLiteral("+10 more"));
    EXPECT_EQ(scene.property(QStringLiteral("queueFromLabel"), "text").toString(), QStringLiteral("Low Sun"));
    // The summary counts the whole context, the playing track included: 40 up next and 1 playing,
    // at 3 minutes each, are 123 minutes or 2h 3min.
    EXPECT_EQ(scene.property(QStringLiteral("queueFromSummary"), "text").toString(), QStringLiteral("41 tracks · 2h 3min"));
}

TEST(QueueCard, draggingTheFirstRowOneDownMovesItAndADropInPlaceMovesNothing) {
    QueueWorld world;
    const QList<ks::Track> tracks = world.tracks(4);
    QmlScene& scene = world.showCard();
    world.playFrom(tracks, QStringLiteral("Tidewater"));
    ASSERT_TRUE(runUntil([&] { return world.rows().size() == 3; }));
    scene.waitForFrame();
    const int height = world.model().rowHeight();
    QQuickItem* first = world.rows().first();
    // This is a place in the window and doesn't follow the row. After the first drag the same
    // point lies on Track 2, which has moved up, so the second drag picks up that one.
    const QPointF start = scene.centreOf(first);

    const auto drag = [&](double by) {
        scene.mousePress(start);
        for (int step = 1; step <= 8; ++step) scene.mouseMove(start + QPointF(0, by * step / 8));
        scene.mouseRelease(start + QPointF(0, by));
    };
    drag(height);
    ASSERT_TRUE(runUntil([&] { return world.upcomingIds().value(0) == QStringLiteral("s~t2"); }, 5s));
    EXPECT_EQ(world.upcomingIds(), (QStringList{QStringLiteral("s~t2"), QStringLiteral("s~t1"), QStringLiteral("s~t3")}));

    // Out and back to its own place: nothing moves.
    scene.mousePress(start);
    scene.mouseMove(start + QPointF(0, height));
    // The pointer ends 2 px off its start, so the row has to count as back in its place without an
    // exact match.
    scene.mouseMove(start + QPointF(0, 2));
    scene.mouseRelease(start + QPointF(0, 2));
    // The condition never holds, so this waits the full 200 ms. There is no event to wait for when
    // nothing should change, and a late move would show up in this time.
    runUntil([] { return false; }, 200ms);
    EXPECT_EQ(world.upcomingIds(), (QStringList{QStringLiteral("s~t2"), QStringLiteral("s~t1"), QStringLiteral("s~t3")}));
    EXPECT_EQ(world.player->queueEntry()->track.id, QStringLiteral("s~t0")) << "a drag plays nothing";
}

TEST(QueueCard, clearingTheHistoryTakesOnlyTheShownPlaysAndItsUndoPutsThemBack) {
    QueueWorld world;
    const QList<ks::Track> tracks = world.tracks(3);
    for (const ks::Track& t : tracks.mid(1)) world.history->add(t, &world.library());
    // Added last, so it is the newest. The history now runs Track 0, Track 2, Track 1 and the
    // stored play of the other source: four plays, of which the card is to show the middle two.
    world.history->add(tracks.first(), &world.library());
    QmlScene& scene = world.showCard();
    world.playFrom(tracks, QStringLiteral("Tidewater"));
    scene.item(QStringLiteral("card"))->setProperty("view", QStringLiteral("history"));
    ASSERT_TRUE(runUntil([&] { return world.model().face() == QStringLiteral("history"); }));

    // Track 0 plays now, so its play is not history yet; the play of the source that is away
    // is not shown either.
    const auto shownRows = [&] {
        QStringList titles;
        for (QQuickItem* row : scene.items(QStringLiteral("historyTitle")))
            if (row->isVisible()) titles.append(row->property("text").toString());
        return titles;
    };
    ASSERT_TRUE(runUntil([&] { return shownRows().size() == 2; }, 5s)) << shownRows().join(u',').toStdString();
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("Track 2"), QStringLiteral("Track 1")}));
    EXPECT_EQ(scene.property(QStringLiteral("queueTitle"), "text").toString(), QStringLiteral("History"));
    EXPECT_EQ(scene.property(QStringLiteral("queue.history"), "tooltip").toString(), QStringLiteral("Back to the queue"));
    EXPECT_TRUE(world.model().clearHistoryEnabled());
    QStringList days;
    for (QQuickItem* day : scene.items(QStringLiteral("historyDayLabel")))
        if (day->isVisible()) days.append(day->property("text").toString());
    EXPECT_EQ(days, QStringList{QStringLiteral("TODAY")});
    scene.waitForFrame();
    scene.save(QStringLiteral("queue_card_history_today"));

    const QList<app::PlayPtr> before = world.history->plays();
    ASSERT_EQ(before.size(), 4);
    scene.click(scene.centreOf(scene.item(QStringLiteral("queue.clearHistory"))));
    ASSERT_TRUE(runUntil([&] { return world.history->plays().size() == 2; }, 3s));
    QStringList left;
    for (const app::PlayPtr& play : world.history->plays()) left.append(play->track.id);
    EXPECT_EQ(left, (QStringList{QStringLiteral("s~t0"), QStringLiteral("gone~t9")}))
        << "the play of the current track and the away source's stay";
    EXPECT_EQ(world.undoMessage, QStringLiteral("History cleared"));
    EXPECT_TRUE(runUntil([&] { return scene.item(QStringLiteral("historyEmpty"))->isVisible(); }));
    // Two plays are still stored, so the button goes by what the card shows and not by whether the
    // history is empty.
    EXPECT_FALSE(world.model().clearHistoryEnabled());

    // Calling an empty std::function throws, so the test stops here if no undo step was handed
    // over.
    ASSERT_TRUE(world.undo);
    world.undo();
    EXPECT_EQ(world.history->plays(), before);

    // Once more, then with nothing shown to clear: no toast.
    world.model().clearHistory();
    ASSERT_EQ(world.history->plays().size(), 2);
    // The clearing just before left its own message. Once that is emptied, text can only come back
    // through another toast.
    world.undoMessage.clear();
    world.model().clearHistory();
    EXPECT_TRUE(world.undoMessage.isEmpty());
    EXPECT_EQ(world.history->plays().size(), 2);
}

TEST(QueueCard, endlessPlayNotesItsTopUpsAndTheHistoryToggleSwitchesTheFace) {
    QueueWorld world;
    // The tracks have to be in the source before playEverything below, which is given a library
    // and no list of tracks.
    world.source->allTracks = world.tracks(12);
    QmlScene& scene = world.showCard();
    runTask(world.player->playEverything(&world.library(), std::nullopt), 20s);
    ASSERT_TRUE(runUntil([&] { return world.player->endless() && !world.rows().isEmpty(); }, 20s));
    ASSERT_TRUE(runUntil([&] {
        return scene.property(QStringLiteral("queueNoteText"), "text").toString() ==
               QStringLiteral("Endless: another random track is added as each one plays.");
    }));
    EXPECT_FALSE(scene.item(QStringLiteral("queuePlayingFrom"))->isVisible()) << "no footer for everything";
    EXPECT_TRUE(scene.item(QStringLiteral("queueNowPlaying"))->isVisible());
    EXPECT_TRUE(runUntil([&] { return scene.property(QStringLiteral("queueNowBars"), "playing").toBool(); }, 5s));
    EXPECT_TRUE(scene.property(QStringLiteral("queue.clear"), "actionable").toBool());
    runUntil([] { return false; }, 500ms); // the covers come in
    scene.waitForFrame();
    scene.save(QStringLiteral("queue_card_endless"));

    scene.click(scene.centreOf(scene.item(QStringLiteral("queue.history"))));
    ASSERT_TRUE(runUntil([&] { return world.model().face() == QStringLiteral("history"); }));
    scene.click(scene.centreOf(scene.item(QStringLiteral("queue.history"))));
    ASSERT_TRUE(runUntil([&] { return world.model().face() == QStringLiteral("queue"); }));

    // Clearing the queue keeps what plays and ends endless play.
    const QString playing = world.player->queueEntry()->track.id;
    scene.click(scene.centreOf(scene.item(QStringLiteral("queue.clear"))));
    ASSERT_TRUE(runUntil([&] { return world.player->upcoming().isEmpty(); }, 5s));
    // Endless play picks at random, so the id is noted before the click and compared here, not
    // written out.
    EXPECT_EQ(world.player->queueEntry()->track.id, playing);
    EXPECT_FALSE(world.player->endless());
    EXPECT_TRUE(runUntil([&] { return !scene.property(QStringLiteral("queue.clear"), "actionable").toBool(); }));
    EXPECT_FALSE(scene.item(QStringLiteral("queueNothingUpNext"))->isVisible()) << "the now-playing row stands alone";
}
