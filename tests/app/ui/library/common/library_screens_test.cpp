// The play actions' dialogs, the drag onto a playlist and the menus' keys in a real window over
// the real library: asserted from the item tree, each saved under build/screenshots/.
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/library/common/rating_actions.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/common/play_target.h"
#include "app/ui/library/playlist/playlist_drop.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "app/smart/smart_rules.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/support/qml_scene.h"

#include <QKeyEvent>
#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

using namespace app;
using kstest::QmlScene;

namespace {

// One window holds every control these tests use, and each test fills in the properties it needs
// on the root: the two playlists for the rows, the drag's payload, the play target or the rated
// id. Items are found by `objectName`, and `anchor` covers the window so that dialogs and menus
// have something to open over. The rows follow the order of the model, `mix` first and `ruled`
// second. The two open functions hand the menu back, which lets a test watch it fade in. `ownPlay`
// decides whether the folded bar gets a play handler of its own or null.
const QString scene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 900; height: 600
    color: Fx.base
    property LibraryView view: null
    property PlaylistDrop payload: null
    property var mix: ({})
    property var ruled: ({})
    property PlayTarget target: null
    property bool actionsOn: true
    property string ratedId: ""
    property int ownPlays: 0
    property bool ownPlay: false
    Item { id: anchor; objectName: "anchor"; anchors.fill: parent }
    function openEntries(entries) { return FxMenuHost.show(anchor, Qt.point(300, 200), entries) }
    function openTrackMenu(track) { return FxMenuHost.show(anchor, Qt.point(300, 200), view.trackMenu(track)) }
    Column {
        x: 16; y: 90; width: 220; spacing: 4
        FxText { style: Fx.derive(Fx.row, 11.5, Fx.dim); text: "PLAYLISTS" }
        Repeater {
            model: [root.mix, root.ruled]
            PlaylistDropTarget {
                id: row
                objectName: "playlistRow"
                width: 220; height: 36
                view: root.view
                playlist: modelData
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: row.hovering ? Fx.limeWash : "transparent"
                    border.width: row.hovering ? 1 : 0
                    border.color: Fx.limeEdge
                    FxIcon { x: 10; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter; icon: "listMusic"; size: 16; color: Fx.sub }
                    FxText { x: 36; anchors.verticalCenter: parent.verticalCenter; text: modelData.title || "" }
                }
            }
        }
    }
    Column {
        x: 320; y: 200; width: 560; spacing: 16
        ActionButtons {
            objectName: "actionButtons"
            width: parent.width
            target: root.target
            actionsEnabled: root.actionsOn
            showAddToPlaylist: true
            RoundAction { objectName: "ownButton"; icon: "pencil"; tooltip: "Edit"; onTap: () => root.ownPlays++ }
        }
        BarActions {
            objectName: "barActions"
            target: root.target
            actionsEnabled: root.actionsOn
            onPlay: root.ownPlay ? (() => root.ownPlays++) : null
        }
        ItemRating { objectName: "itemRating"; view: root.view; itemId: root.ratedId; size: 18 }
    }
    PlaylistDraggable {
        objectName: "dragSource"
        x: 320; y: 90; width: 520; height: 46
        payload: root.payload
        Rectangle {
            anchors.fill: parent; radius: 6; color: Fx.raised
            FxText { x: 14; anchors.verticalCenter: parent.verticalCenter; text: "Three selected tracks" }
        }
    }
}
)");

// Puts the library fixture behind a real window. The dialogs, the actions and the view work from
// the base fixture's `context_`, while clicks and keys go through the scene.
class LibraryScreensTest : public kstest::LibraryTest {
protected:
    // The order matters: the dialogs need the scene's anchor item, and the context needs the
    // dialogs before the actions and the view are built from it. A test that changes `context_`
    // later has to build `actions_` again.
    void SetUp() override {
        LibraryTest::SetUp();
        view_ = std::make_unique<QmlScene>(scene, QSize(900, 600));
        dialogs_ui_ = std::make_unique<QuickLibraryDialogs>(view_->item(QStringLiteral("anchor")));
        context_.dialogs = dialogs_ui_.get();
        actions_ = std::make_unique<LibraryActions>(context_);
        libraryView_ = std::make_unique<LibraryView>(context_);
        view_->root()->setProperty("view", QVariant::fromValue(libraryView_.get()));
    }
    // The open menu hangs on an item of the scene, so it is closed first. The scene then goes
    // before the view and the dialogs it points to, and before the library under them.
    void TearDown() override {
        FxMenuHost::instance().closeCurrent();
        view_.reset();
        LibraryTest::TearDown();
    }

    // The item is looked up afresh each time round, since dialogs and menus create theirs some
    // time after the call that opens them. The result is null if no item of that name turned up.
    QQuickItem* waitFor(const QString& name) {
        QQuickItem* found = nullptr;
        kstest::runUntil([&] { return (found = view_->item(name)) != nullptr && found->isVisible(); });
        return found;
    }
    // The character travels as the event's text, with no real key code. The window passes it to
    // whichever item has the focus, so wait for the input's `hasActiveFocus` before typing or the
    // letters are lost.
    void type(const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view_->window(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view_->window(), &release);
        }
    }
    // Saves the window once the dialog on top has faded in.
    void saveDialog(const QString& name) {
        kstest::runUntil([&] {
            const QList<QQuickItem*> shown = view_->items(QStringLiteral("dialogContent"));
            // The list can still be empty while the dialog is being made. The last one is the
            // dialog on top, so an earlier one that is fading out isn't measured.
            return !shown.isEmpty() && shown.last()->opacity() >= 1;
        });
        view_->waitForFrame();
        view_->save(name);
    }
    // Hidden items are left out, so an empty list can mean that the items exist but aren't shown.
    QStringList texts(const QString& name) {
        QStringList out;
        for (QQuickItem* item : view_->items(name))
            if (item->isVisible()) out << item->property("text").toString();
        return out;
    }
    // Runs the picker for the tracks until a dialog asks; the task goes on in the background.
    void startPicker(const QList<ks::Track>& tracks, bool* done) {
        // The lambda captures nothing and takes what it needs as parameters, which are copied into
        // the coroutine's frame. It can therefore go on after this function has returned and the
        // lambda is gone. `finished` is a bare pointer, so the caller's flag must live until the
        // task ends.
        const auto pick = [](LibraryContext context, QList<ks::Track> chosen, bool* finished) -> QCoro::Task<void> {
            co_await PlayActions::addToPlaylist(context, chosen, QStringLiteral("Coast — Maren Holt"));
            *finished = true;
        };
        pick(context(), tracks, done);
    }

    // The scene's root holds `libraryView_` and the context holds `dialogs_ui_` as plain pointers.
    // These members own them, so they must outlast whatever uses those pointers.
    std::unique_ptr<QmlScene> view_;
    std::unique_ptr<QuickLibraryDialogs> dialogs_ui_;
    std::unique_ptr<LibraryView> libraryView_;
};

} // namespace

TEST_F(LibraryScreensTest, thePickerOffersNoSmartPlaylistAndANameTypedWithEnterMakesOne) {
    const QList<ks::Track> tracks = {folderTrack(QStringLiteral("t1")), folderTrack(QStringLiteral("t2"))};
    folderPlaylist(QStringLiteral("p1"), QStringLiteral("Morning run"), {"t1"});
    folderPlaylist(QStringLiteral("p2"), QStringLiteral("Rules of the road"));
    // Two kinds of smart playlist must stay out of the picker: p2 is known by the rules written in
    // its summary, p3 by the server's flag. The indexes follow the order in which the playlists
    // were added. Three of the five are left to offer, after the row for a new one.
    source_.allPlaylists[1].summary = SmartRules{}.summary();
    folderPlaylist(QStringLiteral("p3"), QStringLiteral("Built by the server"));
    source_.allPlaylists[2].smart = true;
    folderPlaylist(QStringLiteral("p4"), QStringLiteral("A playlist with a name far too long to fit on one line of the picker"));
    // The tags are part of the name and must reach the picker unchanged.
    folderPlaylist(QStringLiteral("p5"), QStringLiteral("<b>Not bold</b>"));

    bool done = false;
    startPicker(tracks, &done);
    ASSERT_TRUE(waitFor(QStringLiteral("playlistPicker")));
    EXPECT_EQ(texts(QStringLiteral("optionName")),
              (QStringList{"New playlist…", "<b>Not bold</b>",
                           "A playlist with a name far too long to fit on one line of the picker", "Morning run"}));
    EXPECT_EQ(texts(QStringLiteral("pickerLabel")), QStringList{"Coast — Maren Holt"});
    saveDialog(QStringLiteral("library_playlist_picker"));

    view_->click(view_->centreOf(view_->item(QStringLiteral("pickerNew"))));
    QQuickItem* input = waitFor(QStringLiteral("nameInput"));
    ASSERT_TRUE(input);
    ASSERT_TRUE(kstest::runUntil([&] { return input->hasActiveFocus(); }));
    // The prompt starts with the suggested name handed to `addToPlaylist`. It is emptied before
    // typing, so the new title is "Road trip" and nothing more.
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("Coast — Maren Holt"));
    input->setProperty("text", QString());
    type(QStringLiteral("Road trip"));
    saveDialog(QStringLiteral("library_name_prompt"));
    view_->keyClick(Qt::Key_Return);
    ASSERT_TRUE(kstest::runUntil([&] { return done; }));
    EXPECT_EQ(source_.allPlaylists.last().title, QStringLiteral("Road trip"));
    // Both tracks go into the new playlist, although t1 is already in "Morning run".
    EXPECT_EQ(entriesOf(source_.allPlaylists.last().id), (QStringList{"t1", "t2"}));
    EXPECT_EQ(toasts_, QStringList{"Created \"Road trip\""});
}

TEST_F(LibraryScreensTest, escapeInTheNamePromptMakesNothingAndAChosenRowAdds) {
    const QList<ks::Track> tracks = {folderTrack(QStringLiteral("t1"))};
    folderPlaylist(QStringLiteral("p1"), QStringLiteral("Morning run"));
    const qsizetype before = source_.allPlaylists.size();

    bool done = false;
    startPicker(tracks, &done);
    ASSERT_TRUE(waitFor(QStringLiteral("playlistPicker")));
    view_->click(view_->centreOf(view_->item(QStringLiteral("pickerNew"))));
    QQuickItem* input = waitFor(QStringLiteral("nameInput"));
    ASSERT_TRUE(input);
    ASSERT_TRUE(kstest::runUntil([&] { return input->hasActiveFocus(); }));
    // Something is typed first, so Escape has an edited name to throw away.
    type(QStringLiteral(" extra"));
    view_->keyClick(Qt::Key_Escape);
    // Escape has to end the task as well as close the prompt; a caller awaiting it would otherwise
    // hang.
    ASSERT_TRUE(kstest::runUntil([&] { return done; }));
    EXPECT_EQ(source_.allPlaylists.size(), before);
    EXPECT_TRUE(toasts_.isEmpty());

    // Without this the wait for the second run would pass at once on the first run's result.
    done = false;
    startPicker(tracks, &done);
    ASSERT_TRUE(waitFor(QStringLiteral("playlistPicker")));
    QQuickItem* row = nullptr;
    // The rows are waited for apart from the picker, as its frame being visible doesn't prove that
    // they are there.
    ASSERT_TRUE(kstest::runUntil([&] { return (row = view_->item(QStringLiteral("pickerRow"))) != nullptr; }));
    view_->click(view_->centreOf(row));
    ASSERT_TRUE(kstest::runUntil([&] { return done; }));
    EXPECT_EQ(entriesOf(QStringLiteral("p1")), QStringList{"t1"});
    EXPECT_EQ(toasts_, QStringList{"Added to \"Morning run\""});
}

TEST_F(LibraryScreensTest, twentySixTracksAskFirstWithTheCountOnTheButton) {
    // An empty optional means that nobody has answered yet, which a plain bool couldn't tell from
    // a no.
    std::optional<bool> answer;
    const auto ask = [](LibraryContext context, std::optional<bool>* out) -> QCoro::Task<void> {
        *out = co_await PlayActions::confirmMany(context, 26, QStringLiteral("Maren Holt"), QStringLiteral("Morning run"));
    };
    ask(context(), &answer);
    QQuickItem* confirm = waitFor(QStringLiteral("addMany.confirm"));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(texts(QStringLiteral("alertTitle")), QStringList{"Add 26 tracks?"});
    EXPECT_EQ(texts(QStringLiteral("alertMessage")),
              QStringList{"That is every track of Maren Holt not already in \"Morning run\"."});
    EXPECT_EQ(confirm->property("label").toString(), QStringLiteral("Add 26"));
    saveDialog(QStringLiteral("library_add_many"));
    view_->click(view_->centreOf(confirm));
    ASSERT_TRUE(kstest::runUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);

    // Escape dismisses it: no.
    answer.reset();
    ask(context(), &answer);
    ASSERT_TRUE(waitFor(QStringLiteral("addMany.confirm")));
    view_->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(kstest::runUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST_F(LibraryScreensTest, threeTracksDraggedOverAPlaylistRowShowTheirChipAndDropIn) {
    const QList<ks::Track> tracks = {folderTrack(QStringLiteral("t1")), folderTrack(QStringLiteral("t2")),
                                     folderTrack(QStringLiteral("t3"))};
    const ks::Playlist mix = folderPlaylist(QStringLiteral("p1"), QStringLiteral("Morning run"));
    ks::Playlist ruled = folderPlaylist(QStringLiteral("p2"), QStringLiteral("Rules of the road"));
    // The flag is set on this copy alone, which is the one the second row is given.
    ruled.smart = true;
    view_->root()->setProperty("mix", playlistMap(mix));
    view_->root()->setProperty("ruled", playlistMap(ruled));
    // The drop takes a function that supplies the tracks. The test owns the payload and the scene
    // is only handed a pointer, so it has to live until the drag is over.
    std::unique_ptr<PlaylistDrop> payload(PlaylistDrop::tracks([tracks] { return tracks; }, {}));
    view_->root()->setProperty("payload", QVariant::fromValue(payload.get()));
    view_->waitForFrame();

    // The rows are looked up after `mix` and `ruled` are set, because a changed model makes the
    // repeater build new ones and pointers taken earlier would be stale.
    const QList<QQuickItem*> rows = view_->items(QStringLiteral("playlistRow"));
    ASSERT_EQ(rows.size(), 2);
    const QPointF from = view_->centreOf(view_->item(QStringLiteral("dragSource")));
    const QPointF to = view_->centreOf(rows[0]);
    // A right-button drag starts nothing.
    view_->mousePress(from, Qt::RightButton);
    // The pointer travels in ten even steps, as a hand would move it: step 5 is halfway and step
    // 10 is exactly on the row.
    for (int step = 1; step <= 10; ++step) view_->mouseMove(from + (to - from) * step / 10.0);
    EXPECT_FALSE(view_->item(QStringLiteral("dragChip")));
    view_->mouseRelease(to, Qt::RightButton);

    view_->mousePress(from);
    for (int step = 1; step <= 10; ++step) view_->mouseMove(from + (to - from) * step / 10.0);
    QQuickItem* chip = waitFor(QStringLiteral("dragChip"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->property("label").toString(), QStringLiteral("3 tracks"));
    // The drop areas hear of the drag as the window handles it.
    EXPECT_TRUE(kstest::runUntil([&] { return rows[0]->property("hovering").toBool(); }));
    // The chip's top left corner keeps 14 to the right of the pointer and 10 below it.
    EXPECT_EQ(view_->pointOf(chip, {0, 0}), to + QPointF(14, 10));
    view_->waitForFrame();
    view_->save(QStringLiteral("library_drag_chip"));

    // Over the smart playlist: no highlight, and a drop there does nothing.
    view_->mouseMove(view_->centreOf(rows[1]));
    // Losing the first row's highlight proves that the window has handled the move. Only after
    // that does a missing highlight on the smart row mean anything.
    EXPECT_TRUE(kstest::runUntil([&] { return !rows[0]->property("hovering").toBool(); }));
    EXPECT_FALSE(rows[1]->property("hovering").toBool());
    // Back over the first row before letting go, so the single toast and the three entries come
    // from that drop.
    view_->mouseMove(to);
    view_->mouseRelease(to);
    ASSERT_TRUE(kstest::runUntil([&] { return !toasts_.isEmpty(); }));
    EXPECT_EQ(toasts_, QStringList{"Added to \"Morning run\""});
    EXPECT_EQ(entriesOf(QStringLiteral("p1")), (QStringList{"t1", "t2", "t3"}));
    EXPECT_TRUE(kstest::runUntil([&] { return !view_->item(QStringLiteral("dragChip")); }));
}

TEST_F(LibraryScreensTest, altReturnInAnOpenTrackMenuRunsPlayNext) {
    const ks::Track playable = folderTrack(QStringLiteral("t1"));
    QVariant menu;
    // A QML function called from C++ takes and returns plain `QVariant`s, so the track goes in as
    // a map and the menu comes out as an object inside a variant.
    QMetaObject::invokeMethod(view_->root(), "openTrackMenu", Q_RETURN_ARG(QVariant, menu),
                              Q_ARG(QVariant, trackMap(playable)));
    ASSERT_TRUE(menu.value<QObject*>());
    ASSERT_TRUE(waitFor(QStringLiteral("fxMenu")));
    // The fade is waited for so that the saved picture shows the menu at full strength.
    kstest::runUntil([&] { return menu.value<QObject*>()->property("fade").toDouble() >= 1; });
    view_->waitForFrame();
    view_->save(QStringLiteral("library_track_menu"));
    // The menu stays open and no line is picked first: the key combination by itself chooses Play
    // next.
    view_->keyClick(Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(kstest::runUntil([&] { return toasts_.contains(QStringLiteral("Playing next: Track t1")); }));
    EXPECT_EQ(queueIds(), QStringList{"t1"});
}

namespace {
// A free function rather than a capturing lambda, so the tracks and the pointer are copied into
// the coroutine's frame. QCoro starts a task as soon as it is called, so the count goes up with
// the call, before anyone awaits the result.
QCoro::Task<QList<ks::Track>> countedLoad(QList<ks::Track> tracks, int* loads) {
    ++*loads;
    co_return tracks;
}
} // namespace

TEST_F(LibraryScreensTest, pageActionsPlayThroughTheSharedActionsAndDimWithoutTracks) {
    const QList<ks::Track> album = {folderTrack(QStringLiteral("t1")), folderTrack(QStringLiteral("t2"))};
    int loads = 0;
    // The player's part is the play actions' own test; here the controls reach the actions.
    LibraryContext withoutPlayer = context();
    withoutPlayer.player = nullptr;
    // The target is given a way to load its tracks, not the tracks themselves, which is why
    // `loads` can show exactly when a control asks for them.
    PlayTarget target(withoutPlayer, [&] { return countedLoad(album, &loads); }, QStringLiteral("Coast"));
    target.radio = ks::RadioSeed::track(album[0]);
    view_->root()->setProperty("target", QVariant::fromValue(&target));
    view_->waitForFrame();
    view_->save(QStringLiteral("library_page_actions"));

    // Play, then the menu: opening it loads nothing; a chosen entry loads once.
    view_->click(view_->centreOf(view_->item(QStringLiteral("actionPlay"))));
    // With no player nothing can be heard, so the load is the sign that the click reached the
    // shared action.
    ASSERT_TRUE(kstest::runUntil([&] { return loads == 1; }));
    view_->click(view_->centreOf(view_->item(QStringLiteral("moreButton"))));
    ASSERT_TRUE(waitFor(QStringLiteral("fxMenu")));
    EXPECT_EQ(loads, 1);
    QStringList lines;
    // Menu lines without a label are passed over, which leaves the entries a user can read.
    for (QQuickItem* line : view_->items(QStringLiteral("menuLine")))
        if (line->isVisible() && !line->property("label").toString().isEmpty()) lines << line->property("label").toString();
    EXPECT_EQ(lines, (QStringList{"Play", "Shuffle", "Play next", "Add to queue", "Add to playlist"}));
    // Shift with Return is the menu's key for Add to queue. The total becomes 2: one load for
    // Play, one for this entry and none for opening the menu.
    view_->keyClick(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(kstest::runUntil([&] { return toasts_.contains(QStringLiteral("Added to queue: Coast")); }));
    EXPECT_EQ(loads, 2);

    // Without tracks every standard control is dimmed and does nothing; the menu still opens.
    view_->root()->setProperty("actionsOn", false);
    view_->waitForFrame();
    EXPECT_LT(view_->item(QStringLiteral("actionPlay"))->opacity(), 1);
    EXPECT_LT(view_->item(QStringLiteral("actionRadio"))->opacity(), 1);
    view_->click(view_->centreOf(view_->item(QStringLiteral("actionShuffle"))));
    view_->click(view_->centreOf(view_->item(QStringLiteral("barPlay"))));
    // Nothing marks a click that is ignored, so the event loop runs for 200 ms before the count is
    // checked again.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(loads, 2);
    view_->click(view_->centreOf(view_->item(QStringLiteral("moreButton"))));
    EXPECT_TRUE(waitFor(QStringLiteral("fxMenu")));
    FxMenuHost::instance().closeCurrent();

    // A page that plays in its own way shows Play alone in its folded bar.
    view_->root()->setProperty("actionsOn", true);
    view_->root()->setProperty("ownPlay", true);
    view_->waitForFrame();
    EXPECT_FALSE(view_->item(QStringLiteral("barShuffle"))->isVisible());
    view_->click(view_->centreOf(view_->item(QStringLiteral("barPlay"))));
    // The page's own handler ran once. The pencil button adds to the same counter but isn't
    // clicked in this test.
    EXPECT_EQ(view_->root()->property("ownPlays").toInt(), 1);
}

TEST_F(LibraryScreensTest, anItemRatingSavesAPickAndFallsBackWhenTheSourceRefuses) {
    const ks::Track rated = folderTrack(QStringLiteral("t1"));
    view_->root()->setProperty("ratedId", rated.id);
    QQuickItem* stars = waitFor(QStringLiteral("itemRating"));
    ASSERT_TRUE(stars);
    view_->waitForFrame();
    QVariant rate = stars->property("rate");
    ASSERT_TRUE(rate.isValid());
    // Ratings are kept in half stars, so 8 stands for four stars. The call goes through the view,
    // and the stars on screen follow from there.
    QMetaObject::invokeMethod(libraryView_.get(), "rate", Q_ARG(QString, rated.id), Q_ARG(double, 8));
    ASSERT_TRUE(kstest::runUntil([&] { return stars->property("value").toDouble() == 8; }));

    // The next save is refused. The 4 must not stay on screen: the stars return to 8, the last
    // value that was saved, and the toast carries the source's own message.
    source_.failOn(QStringLiteral("setRating"), QStringLiteral("The folder is read-only."), 1);
    libraryView_->rate(rated.id, 4);
    ASSERT_TRUE(kstest::runUntil([&] { return !toasts_.isEmpty(); }));
    EXPECT_EQ(toasts_, QStringList{"Could not save the rating: The folder is read-only."});
    EXPECT_EQ(stars->property("value").toDouble(), 8);
}

TEST_F(LibraryScreensTest, foundInFillsInAsPlaylistsAreLookedThroughAndOpensTheChosenOne) {
    const ks::Track wanted = folderTrack(QStringLiteral("t1"));
    // Lists 1 and 2 hold the track and list 3 is empty, so three playlists are looked through and
    // two rows appear.
    for (int i = 1; i <= 3; ++i)
        folderPlaylist(QStringLiteral("p%1").arg(i), QStringLiteral("List %1").arg(i), i == 3 ? QStringList{} : QStringList{"t1"});
    QStringList opened;
    // Records the title together with the ids passed along, to show that the playlist is opened
    // with the wanted track pointed out.
    context_.openPlaylist = [&](const ks::Playlist& playlist, const std::optional<QSet<QString>>& ids, const PageNavigator&) {
        opened << playlist.title + (ids ? QStringLiteral(" with ") + ids->values().join(',') : QString());
    };
    // The actions made in `SetUp` came from the context before it had this callback, so they are
    // made again.
    actions_ = std::make_unique<LibraryActions>(context_);
    // The answers are held back so that the progress line can be caught before the search is over.
    source_.holdAnswers();
    const FxMenuEntry entry = actions_->foundInEntry(QStringLiteral("Track t1"), std::nullopt, {wanted.id}, {});
    entry.onTap();
    ASSERT_TRUE(waitFor(QStringLiteral("foundIn")));
    EXPECT_EQ(texts(QStringLiteral("foundInProgress")), QStringList{"Loading playlists"});
    source_.releaseAnswers();
    ASSERT_TRUE(kstest::runUntil([&] { return view_->items(QStringLiteral("foundInRow")).size() == 2; }));
    // The progress line is hidden rather than removed, so its visibility is tested and not its
    // presence.
    ASSERT_TRUE(kstest::runUntil([&] { return !view_->item(QStringLiteral("foundInProgress"))->isVisible(); }));
    EXPECT_EQ(texts(QStringLiteral("optionDetail")), (QStringList{"1 track", "1 track"}));
    saveDialog(QStringLiteral("library_found_in"));
    view_->click(view_->centreOf(view_->items(QStringLiteral("foundInRow")).value(1)));
    // The id carries its source's prefix, "f~t1", while the playlist's own entries are listed as
    // plain "t1".
    EXPECT_EQ(opened, QStringList{"List 2 with f~t1"});
}

TEST_F(LibraryScreensTest, theNewPlaylistPromptOffersItsSourcesAsChipsWhenThereAreTwo) {
    // Giving tag "s" a label supplies the name on the server's chip; other tags get no label from
    // here.
    context_.serverLabel = [](const QString& tag) -> std::optional<QString> {
        if (tag == QStringLiteral("s")) return QStringLiteral("Attic server");
        return std::nullopt;
    };
    actions_ = std::make_unique<LibraryActions>(context_);
    // The outer optional says whether the prompt has ended, the inner one whether it ended with a
    // name. Escape therefore gives an outer value that holds an empty inner one. The pair is the
    // name and the tag of the source to save in.
    std::optional<std::optional<std::pair<QString, QString>>> answer;
    const auto ask = [](LibraryContext context, std::optional<std::optional<std::pair<QString, QString>>>* out) -> QCoro::Task<void> {
        *out = co_await PlayActions::promptForNewPlaylist(context);
    };
    ask(context(), &answer);
    ASSERT_TRUE(waitFor(QStringLiteral("newPlaylistPrompt")));
    EXPECT_TRUE(view_->item(QStringLiteral("saveIn"))->isVisible());
    const QList<QQuickItem*> chips = view_->items(QStringLiteral("homeChip"));
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->property("label").toString(), QStringLiteral("Attic server"));
    EXPECT_TRUE(chips[0]->property("selected").toBool());
    EXPECT_EQ(chips[1]->property("label").toString(), QStringLiteral("Folders"));
    view_->click(view_->centreOf(chips[1]));
    ASSERT_TRUE(kstest::runUntil([&] { return chips[1]->property("selected").toBool(); }));
    QQuickItem* input = view_->item(QStringLiteral("nameInput"));
    // Clicking a chip mustn't leave the keys with the chip, so the name input has to have the
    // focus before the typing starts.
    ASSERT_TRUE(kstest::runUntil([&] { return input->hasActiveFocus(); }));
    type(QStringLiteral(" Late night "));
    saveDialog(QStringLiteral("library_new_playlist"));
    view_->keyClick(Qt::Key_Return);
    ASSERT_TRUE(kstest::runUntil([&] { return answer.has_value(); }));
    // The prompt returns the name as it was typed, spaces at both ends included. "f" is the tag
    // behind the Folders chip.
    EXPECT_EQ(*answer, (std::optional<std::pair<QString, QString>>(std::pair{QStringLiteral(" Late night "), QStringLiteral("f")})));

    // With the folders alone there is nothing to choose.
    combined_->setSources(&source_, {});
    answer.reset();
    ask(context(), &answer);
    // Once the first prompt has faded out, only the new one is left.
    ASSERT_TRUE(kstest::runUntil([&] { return view_->items(QStringLiteral("newPlaylistPrompt")).size() == 1; }));
    EXPECT_FALSE(view_->items(QStringLiteral("saveIn")).last()->isVisible());
    view_->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(kstest::runUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(LibraryScreensTest, creditsListEveryRoleAndANameOpensItsArtistUnlessTheFileWasOpened) {
    ks::Track track = folderTrack(QStringLiteral("t1"));
    track.artists = {ks::ArtistRef{QStringLiteral("Maren Holt"), QStringLiteral("f~maren")}};
    track.work = QStringLiteral("Sea Pictures");
    // Two performers share a role and one of them plays a named instrument, which covers both the
    // joining of names and the instrument in brackets. The tags in the last name must be shown as
    // they are.
    track.contributors = {
        ks::Credit{ks::CreditRole::composer, QStringLiteral("Ida Brenn"), QStringLiteral("f~ida"), std::nullopt},
        ks::Credit{ks::CreditRole::performer, QStringLiteral("Cy Moss"), QStringLiteral("f~cy"), QStringLiteral("violin")},
        ks::Credit{ks::CreditRole::performer, QStringLiteral("<i>Ola</i>"), QStringLiteral("f~ola"), std::nullopt}};
    QStringList opened;
    context_.openArtist = [&](const ks::Artist& artist, const PageNavigator&) { opened << artist.id; };
    actions_ = std::make_unique<LibraryActions>(context_);
    // The context's callback and the one passed here write to the same list, so finding a single
    // id after the click shows that just one of them ran.
    const std::optional<FxMenuEntry> entry = actions_->creditsEntry(track, [&](const ks::Artist& a) { opened << a.id; });
    ASSERT_TRUE(entry);
    entry->onTap();
    ASSERT_TRUE(waitFor(QStringLiteral("trackCredits")));
    EXPECT_EQ(texts(QStringLiteral("creditName")),
              (QStringList{"Maren Holt", "Ida Brenn", "Cy Moss (violin), ", "<i>Ola</i>"}));
    saveDialog(QStringLiteral("library_track_credits"));
    // Index 1 is Ida Brenn, after the track's own artist. In the names above, the comma belongs to
    // the first performer's text because another one follows in the same role.
    view_->click(view_->centreOf(view_->items(QStringLiteral("creditName")).value(1)));
    ASSERT_TRUE(kstest::runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{"f~ida"});

    // Names of an opened file are plain text.
    ks::Track loose = track;
    // The "o~" prefix is what makes this an opened file; the credits are otherwise the same as
    // before.
    loose.id = QStringLiteral("o~x1");
    actions_->creditsEntry(loose, [&](const ks::Artist& a) { opened << a.id; })->onTap();
    // The first credits dialog has to be gone, or index 1 could still be the name in it that can
    // be clicked.
    kstest::runUntil([&] { return view_->items(QStringLiteral("trackCredits")).size() == 1; });
    ASSERT_TRUE(waitFor(QStringLiteral("creditName")));
    view_->click(view_->centreOf(view_->items(QStringLiteral("creditName")).value(1)));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
    // The count stays at 1, the artist opened from the first dialog.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(LibraryScreensTest, theRateEntryShowsItsFigureAndItsStepsShowTheirStars) {
    // The stored 7 is in half stars, so the figure beside the entry reads 7 / 2 = 3½.
    const QList<FxMenuEntry> entries{rateMenuEntry(context(), {QStringLiteral("f~t1")}, {7}, QStringLiteral("L"))};
    QVariant menu;
    // The entries are turned into script values with the scene's own engine, since the QML
    // function passes them straight on to the menu host.
    QMetaObject::invokeMethod(view_->root(), "openEntries", Q_RETURN_ARG(QVariant, menu),
                              Q_ARG(QVariant, QVariant::fromValue(FxMenuScript::toScript(view_->engine(), entries))));
    ASSERT_TRUE(waitFor(QStringLiteral("fxMenu")));
    QQuickItem* figure = waitFor(QStringLiteral("menuLineFigure"));
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->property("text").toString(), QStringLiteral("3½"));
    QQuickItem* line = nullptr;
    // The line is found by its label because all menu lines share one object name.
    for (QQuickItem* candidate : view_->items(QStringLiteral("menuLine")))
        if (candidate->property("label").toString() == QStringLiteral("Rate")) line = candidate;
    ASSERT_TRUE(line);
    view_->mouseMove(view_->centreOf(line));
    // Resting the pointer on Rate opens its steps: ten of them, one for each half star.
    ASSERT_TRUE(kstest::runUntil([&] { return view_->items(QStringLiteral("menuLineStars")).size() == 10; }));
    kstest::runUntil([&] { return menu.value<QObject*>()->property("fade").toDouble() >= 1; });
    // The steps get a moment to settle too, so the saved picture shows both menus fully drawn.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
    view_->waitForFrame();
    view_->save(QStringLiteral("library_rate_menu"));
    // The steps run from the top down, so the first one is 10, five full stars.
    EXPECT_EQ(view_->items(QStringLiteral("menuLineStars")).first()->property("value").toDouble(), 10);
}
