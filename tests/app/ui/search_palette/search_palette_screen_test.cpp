// The palette in the library shell's real window, over the program's own objects (a music folder,
// an audiobook folder and a real Subsonic server): Ctrl+K opens it on the section's scope, typed
// letters search every library and list the hits in groups, the keys move and act on them, a
// playlist page opens it in its here scope, the page's "Add tracks" opens it in add mode, and a
// small window takes the slim layout. Screenshots of each.
#include "tests/app/ui/search_palette/palette_world.h"

#include "app/playback/queue_entry.h"
#include "app/theme/fx_colors.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/search_palette/search_palette_host.h"
#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include "tests/support/app_qml_plugin.h"

#include <algorithm>

using namespace std::chrono_literals;
using kstest::PaletteWorld;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {
namespace palette_screen {

// The tests share one PaletteWorld, built once for the suite, while each test opens its own window
// on it. Most go through shell(), which also fills in navigator, then drive that window with real
// key and pointer events and read the outcome from the palette's model, from the drawn items, or
// from the world's library and queue. Most effects arrive later than the event that causes them,
// so a check on them is wrapped in runUntil with a time limit.
class PaletteScreen : public ::testing::Test {
protected:
    // Leaves world_ null when there is no server to run against; SetUp then skips each test before
    // anything dereferences it.
    static void SetUpTestSuite() {
        if (kstest::SupysonicServer::unavailable()) return;
        world_ = new PaletteWorld;
    }
    static void TearDownTestSuite() {
        // After a skipped suite the pointer is still null, and deleting null does nothing.
        delete world_;
        world_ = nullptr;
    }
    void SetUp() override {
        // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies can
        // call world() without checking it. The skip comes first because a missing server also
        // means a null world_, which would otherwise be reported as a failure.
        if (const auto why = kstest::SupysonicServer::unavailable()) GTEST_SKIP() << why->toStdString();
        ASSERT_NE(world_, nullptr);
        world().rest();
        // The toggle is static on the model, so it outlives any one palette and test. Setting it
        // here gives every test the same starting scope, whatever the previous one left behind.
        app::SearchPaletteModel::setScopeToggle(true);
    }
    static PaletteWorld& world() { return *world_; }

    // Shows the library shell in a window of the given size and points navigator at that shell's
    // own. The caller owns the scene and has to keep it for as long as it uses navigator or any
    // item found in it. The size picks the palette's layout: the tests see the full one at 1000
    // wide and the slim one at 700.
    std::unique_ptr<QmlScene> shell(QSize size) {
        auto scene = world().world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), size);
        navigator = scene->root()->property("navigator").value<app::ShellNavigator*>();
        // It throws because gtest's fatal assertions can't be used in a function that returns a
        // value.
        if (!navigator) throw std::runtime_error("the shell has no navigator");
        return scene;
    }
    // The open palette's model, or null.
    static app::SearchPaletteModel* palette(QmlScene& scene) {
        // Looked up afresh on each call, because the view exists only while a palette is up. A
        // model pointer kept from one opening must not be used for the next, so tests that reopen
        // the palette fetch it again.
        QQuickItem* view = scene.item(QStringLiteral("searchPaletteView"));
        return view ? view->property("model").value<app::SearchPaletteModel*>() : nullptr;
    }
    static bool paletteShown(QmlScene& scene) {
        app::SearchPaletteModel* model = palette(scene);
        // Both halves are needed: the view can still be in the window after its model has closed.
        return model && !model->closed();
    }
    // Letters as the keyboard types them into the focused field.
    static void type(QmlScene& scene, const QString& text) {
        // Takes Latin letters and spaces only, since the key code is counted from 'a': 'h' is 7
        // past it and becomes Key_A + 7, which is Key_H. A digit or a punctuation mark would come
        // out as an unrelated key.
        for (QChar c : text) {
            const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(Qt::Key_A + (c.toLower().unicode() - 'a'));
            // The event carries the character as well as the key, and a text field inserts the
            // character, so upper and lower case survive although the key code is the same for
            // both.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            // sendEvent delivers at once, and the window hands the key to whichever item has the
            // focus. That is why callers first wait for searchField to have active focus; letters
            // sent earlier would go elsewhere.
            QCoreApplication::sendEvent(&scene.window(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&scene.window(), &release);
        }
    }
    // The item of that name that the window draws (a page may hold hidden copies).
    static QQuickItem* shownItem(QmlScene& scene, const QString& name) {
        for (QQuickItem* item : scene.items(name)) {
            double opacity = 1;
            // Multiplies the opacities up to the root, with a hidden item counting as 0. A button
            // at 1 on a page faded to 0.5 gives 0.5 and is passed over, and one hidden ancestor
            // brings the product to 0. The limit of 0.99 leaves room for rounding.
            for (QQuickItem* up = item; up; up = up->parentItem()) opacity *= up->isVisible() ? up->opacity() : 0;
            if (opacity > 0.99) return item;
        }
        // Null means none is drawn yet, so the call can serve as a runUntil condition while a page
        // is still loading.
        return nullptr;
    }
    // A click as the window gets it from the pointer.
    static void pointerClick(QmlScene& scene, QPointF at) {
        // The move comes before the press so that hover handling sees the pointer there first, as
        // it would with a real mouse.
        QTest::mouseMove(&scene.window(), at.toPoint());
        QTest::mouseClick(&scene.window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    }
    // The texts of the shown items of that name, in the palette while it is open.
    static QStringList texts(QmlScene& scene, const QString& name, const char* property = "text") {
        QQuickItem* view = scene.item(QStringLiteral("searchPaletteView"));
        QStringList found;
        for (QQuickItem* item : scene.items(name)) {
            // With no palette open this starts true, and shown items anywhere in the window count.
            // With one open, the walk up the parents has to reach the view, which keeps out items
            // of the same name on the page behind.
            bool inView = !view;
            for (QQuickItem* up = item; up && !inView; up = up->parentItem()) inView = up == view;
            // Hidden items are left out, so an empty list can mean that the items exist but are
            // not shown. The property differs by item: group headings are read through "label" and
            // the empty state through "title".
            if (inView && item->isVisible()) found << item->property(property).toString();
        }
        return found;
    }
    // Opens the palette with Ctrl+K and types; true once the answer is listed.
    static bool searchFor(QmlScene& scene, const QString& text) {
        // The three waits build on each other: the palette has to be up before its field can be
        // looked up, and the field has to have the focus before letters are sent. The first one to
        // time out returns false, so callers assert on the result.
        scene.keyClick(Qt::Key_K, Qt::ControlModifier);
        if (!runUntil([&] { return paletteShown(scene); }, 10s)) return false;
        if (!runUntil([&] { return scene.item(QStringLiteral("searchField"))->hasActiveFocus(); }, 5s)) return false;
        type(scene, text);
        // Not loading is no proof by itself, because it also holds before a search has begun.
        // Comparing the query as well shows that the last letter has reached the model.
        return runUntil([&] { return !palette(scene)->loading() && palette(scene)->query() == text; }, 20s);
    }
    static bool closedAndGone(QmlScene& scene) {
        // Waits for the host to report closed and for the view to leave the window. A test that
        // reopens the palette too early could pick up the old view and its model. The host is
        // created on the spot for each check, so the open state does not live in that object.
        return runUntil([&] { return !app::SearchPaletteHost().isOpen() && !scene.item(QStringLiteral("searchPaletteView")); }, 10s);
    }
    QString topPage() const {
        // Joins type and title with a space, as in "AlbumScreen Harbour Lights", so a single
        // comparison covers both the kind of page and its subject.
        const QVariantMap top = navigator->top();
        return top.value(QStringLiteral("type")).toString() + QStringLiteral(" ") + top.value(QStringLiteral("title")).toString();
    }

    // Null until shell() has run. gtest creates a new fixture object for every test, so no pointer
    // to an earlier window carries over.
    app::ShellNavigator* navigator = nullptr;
    // Static because the suite's set-up and tear-down are static and the world has to outlive the
    // single fixture objects. Those two functions own it.
    static PaletteWorld* world_;
};

PaletteWorld* PaletteScreen::world_ = nullptr;

} // namespace palette_screen
} // namespace

using namespace palette_screen;

// One window is used for three openings of the palette in turn: "harbour" for the list, the keys
// and the queue, "harbour lights" for opening a page, and "zzqx" for the empty state. Each part
// relies on the one before having closed the palette.
TEST_F(PaletteScreen, ctrlKSearchesEveryLibraryAndTheKeysQueueOrOpenTheHitChosen) {
    auto scene = shell(QSize(1000, 800));
    scene->keyClick(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(runUntil([&] { return paletteShown(*scene); }, 10s));
    app::SearchPaletteModel* p = palette(*scene);
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("searchField"))->hasActiveFocus(); }, 5s));
    EXPECT_FALSE(scene->property(QStringLiteral("searchPaletteView"), "slim").toBool());
    EXPECT_EQ(texts(*scene, QStringLiteral("typingHint")), QStringList{QStringLiteral("Type to search across every library.")});
    EXPECT_EQ(texts(*scene, QStringLiteral("searchHint")),
              QStringList{QStringLiteral("Search artists, albums, tracks, playlists, radios")});
    // Three libraries, none chosen in the sidebar: the chip names them all and toggles nothing.
    EXPECT_TRUE(scene->item(QStringLiteral("scopeChip"))->isVisible());
    EXPECT_EQ(texts(*scene, QStringLiteral("chipLabel")), QStringList{QStringLiteral("All libraries")});
    // One dot for each library the search covers; the test with a library switched off finds two.
    EXPECT_EQ(scene->items(QStringLiteral("chipDot")).size(), 3);
    scene->waitForFrame();
    scene->save(QStringLiteral("search_palette_empty_1000x800"));

    type(*scene, QStringLiteral("harbour"));
    // The count is checked along with loading because an idle model with no hits looks the same
    // before the search as after it. The list's visibility is the view's own sign that it has
    // taken up the answer.
    ASSERT_TRUE(runUntil([&] { return !p->loading() && p->count() > 0 && scene->item(QStringLiteral("resultList"))->isVisible(); }, 20s));
    QStringList headings;
    // Read from the model, not from the window, because the later groups lie below the fold.
    for (const app::SearchGroup& group : p->groups()) headings << group.heading;
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Artists"), QStringLiteral("Albums"), QStringLiteral("Books"),
                                     QStringLiteral("Tracks"), QStringLiteral("Playlists"), QStringLiteral("Radios")}));
    // The list shows as many as fit, from the first group on, each hit with its library's name.
    EXPECT_EQ(texts(*scene, QStringLiteral("groupHeading"), "label").value(0), QStringLiteral("Artists"));
    EXPECT_TRUE(texts(*scene, QStringLiteral("rowLibrary")).contains(QStringLiteral("Music")));
    // Only the matched letters are set apart, in the title's own case.
    const QStringList titles = texts(*scene, QStringLiteral("rowTitle"));
    // The query was typed in lower case while the markup keeps the title's capital H. The space
    // after the marked part is written as &nbsp;, and the colour is read from the theme, so a
    // change of palette there does not break the comparison.
    EXPECT_TRUE(titles.contains(QStringLiteral("<u><font color=\"") + app::FxColors::standard().accentSoft.name() +
                                QStringLiteral("\">Harbour</font></u>&nbsp;Collective")))
        << titles.join(" | ").toStdString();
    // Only the ending is compared, as the number in front depends on the music and the server's
    // content.
    EXPECT_TRUE(texts(*scene, QStringLiteral("resultCount")).value(0).endsWith(QStringLiteral(" results in 3 libraries")))
        << texts(*scene, QStringLiteral("resultCount")).join("").toStdString();

    // The arrows move the selection row by row, and wrap.
    const auto highlighted = [&] {
        // Collects every selected row instead of stopping at the first, so comparing with {0} also
        // proves that no second row is highlighted.
        QList<int> rows;
        for (QQuickItem* row : scene->items(QStringLiteral("resultRow")))
            if (row->property("selected").toBool()) rows << row->property("index").toInt();
        return rows;
    };
    EXPECT_EQ(highlighted(), QList<int>{0});
    // The footer says what the keys do to the row chosen: an artist opens, the last group's radio
    // plays. Its hints change their texts and keep their items.
    const QList<QQuickItem*> hintsOnTheArtist = scene->items(QStringLiteral("hintLabel"));
    EXPECT_EQ(texts(*scene, QStringLiteral("hintLabel")),
              (QStringList{QStringLiteral("move"), QStringLiteral("open"), QStringLiteral("start radio"),
                           QStringLiteral("add to queue"), QStringLiteral("play next")}));
    scene->keyClick(Qt::Key_Down);
    EXPECT_EQ(p->selected(), 1);
    // From row 1 the first Up goes to 0 and the second wraps to the last row, count - 1.
    scene->keyClick(Qt::Key_Up);
    scene->keyClick(Qt::Key_Up);
    EXPECT_EQ(p->selected(), p->count() - 1);
    // Radios are the last group, so the last hit is a radio. The null check comes first because
    // the second half dereferences the hit.
    ASSERT_TRUE(p->selectedHit() && p->selectedHit()->radio);
    EXPECT_EQ(texts(*scene, QStringLiteral("hintLabel")),
              (QStringList{QStringLiteral("move"), QStringLiteral("play"), QStringLiteral("start radio"),
                           QStringLiteral("add to queue"), QStringLiteral("play next")}));
    EXPECT_EQ(scene->items(QStringLiteral("hintLabel")), hintsOnTheArtist);
    // The list follows the selection: the last hit lies below the fold, and its row comes into
    // view; wrapping to the first brings the top of the list back, its heading with it.
    QQuickItem* list = scene->item(QStringLiteral("resultList"));
    // Measures the selected row in the list's own coordinates, where 0 is the top edge and
    // height() the bottom, with half a pixel allowed for rounding. It also answers false when no
    // row item is selected, as when the list has made none for the selection.
    const auto selectedRowInView = [&] {
        for (QQuickItem* row : scene->items(QStringLiteral("resultRow"))) {
            if (!row->property("selected").toBool()) continue;
            const QRectF at = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
            return at.top() >= -0.5 && at.bottom() <= list->height() + 0.5;
        }
        return false;
    };
    // The list may scroll only as the next frame is prepared, so its position is read after one.
    scene->waitForFrame();
    EXPECT_GT(list->property("contentY").toDouble(), 0);
    EXPECT_TRUE(selectedRowInView());
    scene->waitForFrame();
    scene->save(QStringLiteral("search_palette_results_1000x800"));
    scene->keyClick(Qt::Key_Down);
    EXPECT_EQ(p->selected(), 0);
    scene->waitForFrame();
    // Exactly 0 is asked for, not merely that the first row is visible, because the group's
    // heading sits above that row and could still be cut off.
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 0);
    // The Page keys move by about a list's height of rows, without wrapping.
    const int page = p->pageHits();
    // A step of at least 3 keeps the Page keys distinguishable from the arrows in the checks that
    // follow.
    EXPECT_GE(page, 3);
    scene->keyClick(Qt::Key_PageDown);
    // The step stops at the ends. With 20 hits and a page of 8, the first press goes from 0 to 8,
    // and a Page Up from the last row goes from 19 to 11.
    EXPECT_EQ(p->selected(), std::min(p->count() - 1, page));
    scene->waitForFrame();
    EXPECT_TRUE(selectedRowInView());
    // More presses than needed to reach the end, so the later ones fall on the last row and would
    // show a wrap. The Page Up run below does the same at the top.
    for (int i = 0; i < 10; ++i) scene->keyClick(Qt::Key_PageDown);
    EXPECT_EQ(p->selected(), p->count() - 1);
    scene->keyClick(Qt::Key_PageUp);
    EXPECT_EQ(p->selected(), std::max(0, p->count() - 1 - page));
    scene->waitForFrame();
    EXPECT_TRUE(selectedRowInView());
    for (int i = 0; i < 10; ++i) scene->keyClick(Qt::Key_PageUp);
    EXPECT_EQ(p->selected(), 0);
    // The arrow still wraps where Page Up did not, and it leaves the selection on the last row
    // before the scope changes.
    scene->keyClick(Qt::Key_Up);
    ASSERT_EQ(p->selected(), p->count() - 1);

    // Tab shows the next scope, Shift+Enter queues the track chosen, and the palette goes.
    scene->keyClick(Qt::Key_Tab);
    EXPECT_EQ(p->shownScope(), app::SearchScope::artists);
    // Four more presses lead from artists to tracks, although Tracks is only the third group after
    // Artists in the list above. The tabs are therefore not the groups in order, and a scope added
    // between the two changes the number of presses needed here.
    scene->keyClick(Qt::Key_Tab);
    scene->keyClick(Qt::Key_Tab);
    scene->keyClick(Qt::Key_Tab);
    scene->keyClick(Qt::Key_Tab);
    ASSERT_EQ(p->shownScope(), app::SearchScope::tracks);
    scene->waitForFrame();
    scene->save(QStringLiteral("search_palette_tracks_tab_1000x800"));
    // Steps down until the title matches and stops at the last row. Without that bound the
    // selection would wrap and a missing title would loop for ever; now it fails the assertion
    // below. The other loops of this shape work the same way.
    while (p->selectedHit() && p->selectedHit()->title() != QStringLiteral("Second Harbour") && p->selected() < p->count() - 1)
        scene->keyClick(Qt::Key_Down);
    ASSERT_EQ(p->selectedHit()->title(), QStringLiteral("Second Harbour"));
    scene->keyClick(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(closedAndGone(*scene));
    // Queueing finishes after the palette has gone, hence the wait. Comparing the whole list also
    // proves that nothing else was queued.
    EXPECT_TRUE(runUntil([&] { return world().queuedTitles() == QStringList{QStringLiteral("Second Harbour")}; }, 20s))
        << world().queuedTitles().join(", ").toStdString();

    // Enter on an album opens its page.
    ASSERT_TRUE(searchFor(*scene, QStringLiteral("harbour lights")));
    // This opening has a model of its own, and the earlier pointer went with the earlier palette.
    p = palette(*scene);
    while (p->selectedHit() && !p->selectedHit()->album && p->selected() < p->count() - 1) scene->keyClick(Qt::Key_Down);
    ASSERT_EQ(p->selectedHit()->title(), QStringLiteral("Harbour Lights"));
    scene->keyClick(Qt::Key_Return);
    ASSERT_TRUE(closedAndGone(*scene));
    EXPECT_TRUE(runUntil([&] { return topPage() == QStringLiteral("AlbumScreen Harbour Lights"); }, 10s)) << topPage().toStdString();

    // Nothing found; then Escape closes.
    ASSERT_TRUE(searchFor(*scene, QStringLiteral("zzqx")));
    EXPECT_EQ(texts(*scene, QStringLiteral("noMatches"), "title"), QStringList{QStringLiteral("No results")});
    scene->waitForFrame();
    scene->save(QStringLiteral("search_palette_no_results_1000x800"));
    scene->keyClick(Qt::Key_Escape);
    EXPECT_TRUE(closedAndGone(*scene));
}

TEST_F(PaletteScreen, aPlaylistPageOpensItInItsHereScopeAndItsAddTracksAddsHitAfterHit) {
    auto scene = shell(QSize(1000, 800));
    // The playlist is found by title, since the test does not know the id the library gave it. A
    // lambda called on the spot lets the result be const and lets the absent case be an empty
    // optional.
    const std::optional<ks::Playlist> drives = [&]() -> std::optional<ks::Playlist> {
        for (const ks::Playlist& each : runTask(world().library().playlists()))
            if (each.title == QStringLiteral("Harbour drives")) return each;
        return std::nullopt;
    }();
    ASSERT_TRUE(drives);
    navigator->openPlaylist({{QStringLiteral("id"), drives->id}, {QStringLiteral("name"), drives->title}});
    // The button's appearance is the sign that the page is up. It is searched for with shownItem
    // because a hidden copy of the page would have a button of the same name.
    ASSERT_TRUE(runUntil([&] { return shownItem(*scene, QStringLiteral("addTracks")); }, 20s));

    // Ctrl+K over the page starts in its here scope.
    scene->keyClick(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(runUntil([&] { return paletteShown(*scene); }, 10s));
    app::SearchPaletteModel* p = palette(*scene);
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("searchField"))->hasActiveFocus(); }, 5s));
    EXPECT_TRUE(p->inHere());
    EXPECT_EQ(texts(*scene, QStringLiteral("typingHint")), QStringList{QStringLiteral("Type to search Harbour drives.")});
    // The field's hint follows the scope, here and after Tab to every library and back.
    EXPECT_EQ(texts(*scene, QStringLiteral("searchHint")), QStringList{QStringLiteral("Search Harbour drives")});
    scene->keyClick(Qt::Key_Tab);
    EXPECT_TRUE(runUntil([&] { return !p->inHere(); }, 5s));
    EXPECT_EQ(texts(*scene, QStringLiteral("searchHint")),
              QStringList{QStringLiteral("Search artists, albums, tracks, playlists, radios")});
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
    scene->keyClick(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(runUntil([&] { return p->inHere(); }, 5s));
    EXPECT_EQ(texts(*scene, QStringLiteral("searchHint")), QStringList{QStringLiteral("Search Harbour drives")});
    type(*scene, QStringLiteral("night"));
    // The number is the track's place in the playlist, not in the results: the only hit, at row 0,
    // still shows 2.
    EXPECT_TRUE(runUntil([&] { return texts(*scene, QStringLiteral("rowNumber")) == QStringList{QStringLiteral("2")}; }, 5s))
        << texts(*scene, QStringLiteral("rowNumber")).join(", ").toStdString();
    EXPECT_EQ(p->count(), 1);
    EXPECT_TRUE(texts(*scene, QStringLiteral("hintLabel")).contains(QStringLiteral("show in playlist")))
        << texts(*scene, QStringLiteral("hintLabel")).join(", ").toStdString();
    EXPECT_EQ(texts(*scene, QStringLiteral("tabLabel")).value(0), QStringLiteral("In Harbour drives"));
    scene->waitForFrame();
    scene->save(QStringLiteral("search_palette_here_1000x800"));
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(closedAndGone(*scene));

    // "Add tracks" opens it in add mode: a hit goes in, the row says so, the palette stays.
    QQuickItem* addTracks = shownItem(*scene, QStringLiteral("addTracks"));
    ASSERT_NE(addTracks, nullptr);
    EXPECT_EQ(addTracks->property("tooltip").toString(), QStringLiteral("Add tracks"));
    pointerClick(*scene, scene->centreOf(addTracks));
    ASSERT_TRUE(runUntil([&] { return paletteShown(*scene); }, 10s));
    p = palette(*scene);
    EXPECT_TRUE(p->addMode());
    EXPECT_EQ(texts(*scene, QStringLiteral("typingHint")),
              QStringList{QStringLiteral("Type to find an artist, album or track to add to \"Harbour drives\".")});
    EXPECT_EQ(texts(*scene, QStringLiteral("searchHint")),
              QStringList{QStringLiteral("Find artists, albums or tracks to add to Harbour drives")});
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("searchField"))->hasActiveFocus(); }, 5s));
    type(*scene, QStringLiteral("willow"));
    ASSERT_TRUE(runUntil([&] { return !p->loading() && p->count() > 0; }, 20s));
    while (p->selectedHit() && !p->selectedHit()->track && p->selected() < p->count() - 1) scene->keyClick(Qt::Key_Down);
    ASSERT_EQ(p->selectedHit()->title(), QStringLiteral("Willow"));
    // The key identifies the hit in addedMessages. It is copied before the add so that the later
    // lookups do not depend on what is selected by then.
    const QString key = p->selectedHit()->key();
    // The two presses follow each other with no wait between them, so the second arrives while the
    // first add may still be running.
    scene->keyClick(Qt::Key_Return);
    scene->keyClick(Qt::Key_Return);
    // The message is recorded for the hit once the add has gone through, so waiting for it makes
    // the later read of the library meaningful.
    ASSERT_TRUE(runUntil([&] { return p->addedMessages().contains(key); }, 20s));
    EXPECT_FALSE(p->closed());
    EXPECT_TRUE(runUntil([&] { return texts(*scene, QStringLiteral("rowSubtitle")).contains(p->addedMessages().value(key)); }, 5s));
    scene->waitForFrame();
    scene->save(QStringLiteral("search_palette_add_mode_1000x800"));
    // Read from the library itself, independent of what the page or the palette displays. The
    // playlist had two tracks, so one add makes 3 and a repeated one would make 4.
    const QList<ks::PlaylistItem> items = runTask(world().library().playlistItems(drives->id));
    EXPECT_EQ(items.size(), 3) << "a double Enter adds once";
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(closedAndGone(*scene));
    // The page reads its rows again.
    EXPECT_TRUE(runUntil([&] { return scene->property(QStringLiteral("playlistRows"), "count").toInt() == 3; }, 10s))
        << scene->property(QStringLiteral("playlistRows"), "count").toInt();
}

// The rows a cleared query leaves are filled in with the next answer's hits: each row shown says
// the hit at its place, and only the first hit is chosen.
TEST_F(PaletteScreen, aQueryAfterAClearedOneShowsItsOwnHitsInTheRowsTheFirstLeft) {
    auto scene = shell(QSize(1000, 800));
    // Parks the pointer in the bottom left corner, away from the rows, so that hovering can't
    // affect which row is chosen.
    QTest::mouseMove(&scene->window(), QPoint(5, 795));
    const auto shownRows = [&] {
        QList<QQuickItem*> rows;
        for (QQuickItem* row : scene->items(QStringLiteral("resultRow")))
            if (row->isVisible()) rows << row;
        // Sorted by position on the screen, since the order in which the scene lists items need
        // not be the order in which they are drawn.
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y(); });
        return rows;
    };
    // A fatal assertion in here leaves only the lambda; the test goes on after the call, though it
    // is still marked as failed.
    const auto expectRowsSayTheHits = [&](app::SearchPaletteModel* p) {
        QStringList hits;
        // Flattens the groups in order because a row's index runs on across them: after two
        // artists, the first album is row 2.
        for (const app::SearchGroup& group : p->groups())
            for (const app::SearchHit& hit : group.hits) hits << hit.title();
        const QList<QQuickItem*> rows = shownRows();
        ASSERT_FALSE(rows.isEmpty());
        int chosen = 0;
        for (QQuickItem* row : rows) {
            const int index = row->property("index").toInt();
            ASSERT_GE(index, 0);
            ASSERT_LT(index, hits.size());
            QString shown;
            for (QQuickItem* title : scene->items(QStringLiteral("rowTitle")))
                if (row->isAncestorOf(title)) shown = title->property("text").toString();
            // Undoes the match markup, so that a marked "Harbour" followed by &nbsp;Collective
            // reads "Harbour Collective" again and can be compared with the plain title.
            shown.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
            EXPECT_EQ(shown, hits[index]) << "row " << index;
            if (row->property("selected").toBool()) {
                ++chosen;
                EXPECT_EQ(index, 0);
            }
        }
        EXPECT_EQ(chosen, 1);
    };

    ASSERT_TRUE(searchFor(*scene, QStringLiteral("harbour")));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("resultList"))->isVisible(); }, 10s));
    scene->waitForFrame();
    app::SearchPaletteModel* p = palette(*scene);
    expectRowsSayTheHits(p);
    // Kept to show further down that the second answer fills fewer rows. Only then are there
    // surplus rows from the first answer that could wrongly stay visible.
    const int before = int(shownRows().size());
    // Select all and one Backspace empty the field in a single edit, so no shorter query is
    // searched on the way.
    scene->keyClick(Qt::Key_A, Qt::ControlModifier);
    scene->keyClick(Qt::Key_Backspace);
    ASSERT_TRUE(runUntil([&] { return shownRows().isEmpty(); }, 10s)) << "the rows stayed on an empty field";
    type(*scene, QStringLiteral("second"));
    // The palette has stayed open, so p is still its model. The query is compared so that an idle
    // moment before the new search can't pass for its answer.
    ASSERT_TRUE(runUntil([&] { return !p->loading() && p->query() == QStringLiteral("second") && !shownRows().isEmpty(); }, 20s));
    scene->waitForFrame();
    EXPECT_LT(int(shownRows().size()), before);
    expectRowsSayTheHits(p);
    scene->keyClick(Qt::Key_Escape);
    EXPECT_TRUE(closedAndGone(*scene));
}

TEST_F(PaletteScreen, aRowsMenuButtonComesWithThePointerOverTheRowAndOpensTheRowsMenu) {
    auto scene = shell(QSize(1000, 800));
    // The pointer has to be off the rows before they appear, or one of them would already have its
    // button when the resting state is checked.
    QTest::mouseMove(&scene->window(), QPoint(5, 795));
    ASSERT_TRUE(searchFor(*scene, QStringLiteral("harbour")));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("resultList"))->isVisible(); }, 10s));
    scene->waitForFrame();
    const auto within = [](QQuickItem* item, QQuickItem* row) {
        for (QQuickItem* up = item; up; up = up->parentItem())
            if (up == row) return true;
        return false;
    };
    QList<QQuickItem*> rows;
    for (QQuickItem* row : scene->items(QStringLiteral("resultRow")))
        if (row->isVisible()) rows << row;
    ASSERT_GE(rows.size(), 2);
    QQuickItem* view = scene->item(QStringLiteral("searchPaletteView"));
    // Limited to the palette's view, because a page behind it may have buttons of the same name.
    const auto buttons = [&] {
        QList<QQuickItem*> made;
        for (QQuickItem* button : scene->items(QStringLiteral("moreButton")))
            if (within(button, view)) made << button;
        return made;
    };
    // At rest every row shows the glyph alone.
    EXPECT_TRUE(buttons().isEmpty());
    for (QQuickItem* glyph : scene->items(QStringLiteral("rowMoreGlyph"))) EXPECT_TRUE(glyph->isVisible());

    // The pointer on the second row makes its button, where its glyph was, and the button opens
    // the row's menu.
    QQuickItem* row = rows[1];
    // Noted before the pointer moves, since the button takes the glyph's place. A point left at
    // its default is null, which tells the assertion below that the row had no glyph.
    QPointF onGlyph;
    for (QQuickItem* glyph : scene->items(QStringLiteral("rowMoreGlyph")))
        if (within(glyph, row)) onGlyph = scene->centreOf(glyph);
    ASSERT_FALSE(onGlyph.isNull());
    // Aims at the middle of the row, not at the glyph, to show that hovering anywhere on the row
    // is enough.
    QTest::mouseMove(&scene->window(), scene->centreOf(row).toPoint());
    QQuickItem* button = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QQuickItem* made : buttons())
            if (within(made, row)) button = made;
        return button != nullptr;
    }, 5s));
    EXPECT_EQ(buttons().size(), 1) << "only the row under the pointer";
    EXPECT_NEAR(scene->centreOf(button).x(), onGlyph.x(), 1);
    EXPECT_NEAR(scene->centreOf(button).y(), onGlyph.y(), 1);
    pointerClick(*scene, scene->centreOf(button));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("fxMenu")) != nullptr; }, 5s));
    QStringList lines;
    // Entries without a label are left out, and the rest are compared as one list, so a changed
    // order or an extra entry fails too.
    for (QQuickItem* line : scene->items(QStringLiteral("menuLine")))
        if (line->isVisible() && !line->property("label").toString().isEmpty()) lines << line->property("label").toString();
    EXPECT_EQ(lines, (QStringList{"Play", "Shuffle", "Start radio", "Play next", "Add to queue", "Add to playlist", "Open page"}));
    // The first Escape is for the menu and the second for the palette beneath it.
    scene->keyClick(Qt::Key_Escape);
    scene->keyClick(Qt::Key_Escape);
    EXPECT_TRUE(closedAndGone(*scene));
}

TEST_F(PaletteScreen, aNarrowWindowTakesTheSlimLayoutWithItsCloseButtonAndNoFooter) {
    auto scene = shell(QSize(700, 800));
    ASSERT_TRUE(searchFor(*scene, QStringLiteral("harbour")));
    EXPECT_TRUE(scene->property(QStringLiteral("searchPaletteView"), "slim").toBool());
    EXPECT_TRUE(scene->item(QStringLiteral("closeButton"))->isVisible());
    // The footer and the chip still exist in this layout and are only hidden, which is why they
    // can be looked up and asked for their visibility.
    EXPECT_FALSE(scene->item(QStringLiteral("searchFooter"))->isVisible());
    EXPECT_FALSE(scene->item(QStringLiteral("scopeChip"))->isVisible());
    EXPECT_EQ(texts(*scene, QStringLiteral("rowLibrary")), QStringList{}) << "no library names in the slim rows";
    QQuickItem* card = scene->item(QStringLiteral("searchPaletteCard"));
    EXPECT_LE(card->width(), 480);
    scene->waitForFrame();
    scene->save(QStringLiteral("search_palette_slim_700x800"));
    pointerClick(*scene, scene->centreOf(scene->item(QStringLiteral("closeButton"))));
    EXPECT_TRUE(closedAndGone(*scene));
}

TEST_F(PaletteScreen, theHeadersSearchButtonOpensItAtTheTop) {
    auto scene = shell(QSize(1000, 800));
    QQuickItem* headerSearch = shownItem(*scene, QStringLiteral("searchButton"));
    ASSERT_NE(headerSearch, nullptr);
    pointerClick(*scene, scene->centreOf(headerSearch));
    ASSERT_TRUE(runUntil([&] { return paletteShown(*scene); }, 10s));
    EXPECT_FALSE(palette(*scene)->centeredOption());
    // The card keeps a fixed distance from the top when it is not centred, so the exact value is
    // compared.
    EXPECT_EQ(scene->item(QStringLiteral("searchPaletteCard"))->y(), 96);
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(closedAndGone(*scene));
}

// The compact player's way in: centred, with its own pages, opening what is chosen itself; and
// a playlist page's, told after each add.
TEST_F(PaletteScreen, theCallbacksAnOpenerGivesAreCalledWithTheHitOpenedAndAfterEachAdd) {
    // Runs without the shell, so navigator stays null and the opener's own callbacks are the only
    // outcome to check. onOpen writes "(none)" when the hit has no album, which tells a call with
    // the wrong kind of hit from no call at all, where the text stays empty.
    auto scene = world().world.show(QStringLiteral(R"qml(
import QtQuick
import Kestrand
Item {
    id: opener
    property var pages: null
    property string opened: ""
    property int added: 0
    function openPalette(addTo) {
        return SearchPaletteHost.show(opener, { pages: pages, centered: true, addTo: addTo,
            onOpen: (artist, album, playlist) => opened = album ? album.title : "(none)",
            onAdded: () => added++ }) !== null
    }
}
)qml"),
                                    QSize(1000, 800));
    // Has to be set before openPalette runs, because the function reads pages at the moment it is
    // called.
    scene->root()->setProperty("pages", QVariant::fromValue(world().pages.get()));
    QVariant shown;
    // An empty variant for addTo opens the ordinary search; the second call passes a playlist and
    // gets add mode. Arguments and result travel as QVariant, as untyped QML functions expect.
    QMetaObject::invokeMethod(scene->root(), "openPalette", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, QVariant()));
    ASSERT_TRUE(runUntil([&] { return paletteShown(*scene); }, 10s));
    app::SearchPaletteModel* p = palette(*scene);
    EXPECT_TRUE(p->centeredOption());
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("searchField"))->hasActiveFocus(); }, 5s));
    type(*scene, QStringLiteral("harbour lights"));
    ASSERT_TRUE(runUntil([&] { return !p->loading() && p->count() > 0; }, 20s));
    while (p->selectedHit() && !p->selectedHit()->album && p->selected() < p->count() - 1) scene->keyClick(Qt::Key_Down);
    scene->keyClick(Qt::Key_Return);
    ASSERT_TRUE(closedAndGone(*scene));
    // Read without a further wait, so the callback has to have run by the time the palette is
    // gone.
    EXPECT_EQ(scene->root()->property("opened").toString(), QStringLiteral("Harbour Lights"));

    // Stays a default playlist if the title is not found, which the check of playlistName() below
    // then reports.
    ks::Playlist drives;
    for (const ks::Playlist& each : runTask(world().library().playlists()))
        if (each.title == QStringLiteral("Harbour drives")) drives = each;
    QVariantMap addTo = app::playlistMap(drives);
    QMetaObject::invokeMethod(scene->root(), "openPalette", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, addTo));
    ASSERT_TRUE(runUntil([&] { return paletteShown(*scene); }, 10s));
    p = palette(*scene);
    ASSERT_TRUE(p->addMode());
    EXPECT_EQ(p->playlistName(), QStringLiteral("Harbour drives"));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("searchField"))->hasActiveFocus(); }, 5s));
    type(*scene, QStringLiteral("harbour wall"));
    ASSERT_TRUE(runUntil([&] { return !p->loading() && p->count() > 0; }, 20s));
    while (p->selectedHit() && !p->selectedHit()->track && p->selected() < p->count() - 1) scene->keyClick(Qt::Key_Down);
    scene->keyClick(Qt::Key_Return);
    // An add leaves the palette open, so it has to be closed with Escape afterwards, unlike the
    // opening above.
    EXPECT_TRUE(runUntil([&] { return scene->root()->property("added").toInt() == 1; }, 20s));
    scene->keyClick(Qt::Key_Escape);
    EXPECT_TRUE(closedAndGone(*scene));
}

TEST_F(PaletteScreen, withTwoOfThreeLibrariesOnInTheSidebarTheChipCountsTwoAndTogglesTheScope) {
    const QList<ks::Library> all = world().library().libraries();
    ASSERT_EQ(all.size(), 3);
    QList<ks::Library> two;
    for (const ks::Library& each : all)
        if (each.name != QStringLiteral("Audiobooks")) two << each;
    // Set before the window is made, so the palette opens with the sidebar's choice already in
    // force.
    world().filter().only(two, all);
    // The filter belongs to the shared world, and a failed assertion returns from the test early.
    // The guard restores it on every way out. Being declared before the scene, it runs after the
    // window has been destroyed.
    const auto everyLibrary = qScopeGuard([&] { world().filter().selectAll(); });
    auto scene = shell(QSize(1000, 800));
    ASSERT_TRUE(searchFor(*scene, QStringLiteral("harbour")));
    app::SearchPaletteModel* p = palette(*scene);
    ASSERT_TRUE(runUntil([&] { return texts(*scene, QStringLiteral("chipLabel")) == QStringList{QStringLiteral("2 libraries")}; }, 5s))
        << texts(*scene, QStringLiteral("chipLabel")).join(", ").toStdString();
    EXPECT_EQ(scene->items(QStringLiteral("chipDot")).size(), 2);
    EXPECT_TRUE(texts(*scene, QStringLiteral("resultCount")).value(0).endsWith(QStringLiteral(" in 2 libraries")));
    // Goes through all hits in the model, including those below the fold. A hit may have no
    // library, and such hits are passed over.
    for (const app::SearchHit& hit : p->flat())
        if (hit.library()) {
            EXPECT_NE(hit.library()->name, QStringLiteral("Audiobooks")) << hit.title().toStdString();
        }
    scene->waitForFrame();
    scene->save(QStringLiteral("search_palette_two_libraries_1000x800"));

    // A click on the chip searches every library again.
    pointerClick(*scene, scene->centreOf(scene->item(QStringLiteral("scopeChip"))));
    EXPECT_TRUE(runUntil([&] { return texts(*scene, QStringLiteral("chipLabel")) == QStringList{QStringLiteral("All libraries")}; }, 5s));
    // The label changes as soon as the scope does, while the count names 3 libraries only once the
    // new search has answered, so this wait is separate and longer.
    EXPECT_TRUE(runUntil([&] { return !p->loading() && texts(*scene, QStringLiteral("resultCount")).value(0).endsWith(QStringLiteral(" in 3 libraries")); }, 20s));
    scene->keyClick(Qt::Key_Escape);
    EXPECT_TRUE(closedAndGone(*scene));
}
