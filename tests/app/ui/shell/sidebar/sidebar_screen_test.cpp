// The sidebar as QML draws it over its real view-model, real settings and a real playlists
// store: in the shell at full width, collapsed, and in a window too narrow for the full form;
// alone at two heights for its foot.
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/state/saved_radios.h"
#include "app/start/store_tree.h"
#include "app/ui/launch/screen_components.h"
#include "app/ui/shell/sidebar/sidebar_model.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/app/ui/shell/scope/scope_state_fixture.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QTemporaryDir>
#include "tests/support/app_qml_plugin.h"

using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {

// Builds a playlist record for the fake folder source. The id is the source's own one; the
// combined backend puts a prefix before it, so the id "p55" given here is met in the model and in
// QML object names as "f~p55".
ks::Playlist playlist(const QString& id, const QString& title, qint64 count, bool smart = false) {
    ks::Playlist p;
    p.id = id;
    p.title = title;
    p.trackCount = count;
    p.smart = smart;
    return p;
}

// The stores a sidebar needs, wired in the order they depend on each other and handed to QML
// through the tree. The tree is given plain pointers to members of this same object, so it has to
// stay in place while a scene uses it. Members are destroyed in reverse order: the tree and the
// playlists store go before the backend, the settings and the preferences they were given, and the
// temporary folder goes last.
struct SidebarStores {
    QTemporaryDir dir;
    // Optional because the path of its file comes from the temporary folder and it is made in the
    // constructor's body; the settings and the playlists store are both handed this one object.
    std::optional<app::Preferences> preferences;
    app::AppSettings settings;
    std::unique_ptr<kstest::FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("fold"), QStringLiteral("Folders"));
    app::CombinedBackend combined;
    std::optional<app::PlaylistsStore> playlists;
    app::StoreTree tree;

    explicit SidebarStores(QList<ks::Playlist> lists) {
        preferences.emplace(dir.filePath(QStringLiteral("preferences.json")));
        settings.load(*preferences);
        // Settles which section a new sidebar opens on; the full-width test relies on it when it
        // expects the albums row to be selected at the start.
        runTask(settings.setStartView(app::StartView::albums));
        folders->allPlaylists = std::move(lists);
        // The order matters from here on: the combined backend needs its source and its filter
        // before the playlists store loads through it, as the load takes its lists from whatever
        // the backend offers at that moment.
        combined.setSources(folders.get(), {});
        combined.setFilterKey(QStringLiteral("folders"));
        playlists.emplace(&*preferences);
        runTask(playlists->load(combined));
        tree.give(QStringLiteral("AppSettings"), &settings);
        tree.give(QStringLiteral("PlaylistsStore"), &*playlists);
    }
};

// Five playlists picked for their text and counts: an ordinary one, a title wider than the sidebar
// with a count of one, a title that looks like HTML with a count of zero, a right-to-left title,
// and a smart playlist. Tests expect exactly five rows, so a sixth entry here means changing those
// numbers too.
QList<ks::Playlist> somePlaylists() {
    return {playlist(QStringLiteral("1"), QStringLiteral("Late night drives"), 12),
            playlist(QStringLiteral("2"), QStringLiteral("A very long playlist name that cannot fit in the sidebar at all"), 1),
            playlist(QStringLiteral("3"), QStringLiteral("<b>not bold</b> &amp; plain"), 0),
            playlist(QStringLiteral("4"), QStringLiteral("موسيقى هادئة"), 40),
            playlist(QStringLiteral("5"), QStringLiteral("Fresh picks"), 25, true)};
}

// The whole library shell over a set of stores. The scene is declared after the stores so that it
// is destroyed first: its QML engine holds a pointer to the store tree until then.
struct ShellScene {
    SidebarStores stores;
    std::unique_ptr<QmlScene> scene;

    ShellScene(QSize size, bool collapsed) : stores(somePlaylists()) {
        // Set before the scene exists, so the shell starts in the collapsed form instead of
        // changing to it while a test looks on.
        if (collapsed) runTask(stores.settings.setSidebarCollapsed(true));
        scene = std::make_unique<QmlScene>(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), size,
                                           [this](QQmlEngine& engine) {
                                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), &stores.tree);
                                               // The engine is passed as the parent as well, so it
                                               // owns this object and deletes it; nothing here has
                                               // to.
                                               engine.rootContext()->setContextProperty(
                                                   QStringLiteral("screens"), new app::ScreenComponents(engine, &engine));
                                           });
        // The QML text gives the shell no width or height, unlike the scenes that show a sidebar
        // alone, so its root item is sized to the window by hand.
        scene->root()->setSize(size);
    }
    // Reads the view-model off the sidebar item. The result is null while there is no such item or
    // its model is not set, so tests poll for a non-null value before they use it.
    app::SidebarModel* model() const {
        QQuickItem* sidebar = scene->item(QStringLiteral("sidebar"));
        return sidebar ? sidebar->property("model").value<app::SidebarModel*>() : nullptr;
    }
    // Names of the visible section rows in the order of the column's child items. The prefix
    // "section_" is 8 characters long, so "section_home" gives "home"; a change of that prefix in
    // the QML needs both the filter and the cut changed. Hidden rows are left out.
    QStringList sectionRows() const {
        QStringList names;
        QQuickItem* column = scene->item(QStringLiteral("sidebarSections"));
        for (QQuickItem* child : column->childItems())
            if (child->objectName().startsWith(QLatin1String("section_")) && child->isVisible())
                names << child->objectName().mid(8);
        return names;
    }
    void settle() const {
        scene->waitForFrame();
        scene->waitForFrame();
    }
};

} // namespace

TEST(SidebarScreen, theFullSidebarListsTheSectionsAndPlaylists) {
    ShellScene s(QSize(1440, 900), false);
    ASSERT_TRUE(runUntil([&] { return s.model() != nullptr; }));
    EXPECT_FALSE(s.scene->item(QStringLiteral("sidebarNotHereYet"))->isVisible());
    // The comparison covers the order as well as the set of sections.
    EXPECT_EQ(s.sectionRows(), (QStringList{"home", "albums", "artists", "tracks", "genres", "radios", "favorites"}));
    EXPECT_TRUE(s.scene->item(QStringLiteral("section_albums"))->property("selected").toBool());
    EXPECT_EQ(s.model()->playlists().size(), 5);
    EXPECT_FALSE(s.scene->item(QStringLiteral("noPlaylists"))->isVisible());
    // The sort button is there to undo an own order, so it stays hidden as long as the list has
    // none.
    EXPECT_FALSE(s.scene->item(QStringLiteral("sortPlaylists"))->isVisible());
    EXPECT_TRUE(s.scene->property(QStringLiteral("sidebarCollapseButton"), "actionable").toBool());

    // A drop of a playlist at another place makes an own order, and the sort button appears.
    s.model()->movePlaylist(0, 2);
    // Waits instead of checking at once, as the button need not have followed the move by the time
    // the call returns.
    ASSERT_TRUE(runUntil([&] { return s.scene->item(QStringLiteral("sortPlaylists"))->isVisible(); }));
    s.settle();
    s.scene->save(QStringLiteral("sidebar_full_1440x900"));
    s.model()->sortAToZ();
    ASSERT_TRUE(runUntil([&] { return !s.scene->item(QStringLiteral("sortPlaylists"))->isVisible(); }));

    // A click on a section's row shows that section.
    s.scene->click(s.scene->centreOf(s.scene->item(QStringLiteral("section_tracks"))));
    ASSERT_TRUE(runUntil([&] { return s.scene->item(QStringLiteral("section_tracks"))->property("selected").toBool(); }));
    EXPECT_FALSE(s.scene->item(QStringLiteral("section_albums"))->property("selected").toBool());
}

// Two roads to the same 56 px form: the user's setting in a wide window, and a window too narrow
// for the full form with the setting off. The second shows that the model's collapsed state is not
// just the setting. In that case the collapse button must not be actionable.
TEST(SidebarScreen, collapsedAndNarrowFormsShowGlyphsOnly) {
    struct Case {
        // Serves both as the trace label on a failure and as the name of the saved picture.
        const char* name;
        QSize size;
        bool collapsedSetting;
        bool canExpand; // the collapse button expands the sidebar
    };
    for (const Case c : {Case{"sidebar_collapsed_1440x900", QSize(1440, 900), true, true},
                         Case{"sidebar_narrow_815x600", QSize(815, 600), false, false}}) {
        SCOPED_TRACE(c.name);
        ShellScene s(c.size, c.collapsedSetting);
        ASSERT_TRUE(runUntil([&] { return s.model() != nullptr; }));
        ASSERT_TRUE(runUntil([&] { return s.model()->collapsed(); }));
        EXPECT_EQ(s.model()->targetWidth(), 56);
        EXPECT_TRUE(s.model()->collapsed());
        // Looks at visibility, not existence: labels may still be made in this form as long as
        // none is shown.
        for (QQuickItem* label : s.scene->items(QStringLiteral("rowLabel"))) EXPECT_FALSE(label->isVisible());
        EXPECT_EQ(s.scene->property(QStringLiteral("sidebarCollapseButton"), "actionable").toBool(), c.canExpand);
        s.settle();
        s.scene->save(QString::fromLatin1(c.name));
        // In the narrow window there is nothing to press, so the rest is for the case where the
        // button can expand the sidebar.
        if (!c.canExpand) continue;
        // The buttons show (and take their places) while the pointer is over the foot.
        s.scene->mouseMove(s.scene->centreOf(s.scene->item(QStringLiteral("sidebarFoot"))));
        // The click must wait for full opacity: the button's centre is worked out just before the
        // click, and until the buttons have taken their places that point could be somewhere else.
        ASSERT_TRUE(runUntil([&] { return s.scene->item(QStringLiteral("footButtons"))->opacity() == 1; }));
        s.scene->click(s.scene->centreOf(s.scene->item(QStringLiteral("sidebarCollapseButton"))));
        ASSERT_TRUE(runUntil([&] { return !s.model()->collapsed(); }));
        // The click has to reach the stored setting too, not just the form shown now.
        EXPECT_FALSE(s.stores.settings.sidebarCollapsed());
    }
}

// The foot's height follows the window: at 600 px the open analyzer takes 84 px, at 140 px half
// of what is below the top inset.
TEST(SidebarScreen, theFootAtTwoWindowHeights) {
    // The smaller of two limits wins. With 64 px as half of what is left at 140 px, the top inset
    // is 12 px: (140 - 12) / 2 = 64. At 600 px the same half would be 294, so the 84 px limit
    // holds. Both feet are written as doubles because the two pairs must have one type for the
    // list to compile.
    for (const auto& [height, foot] : {std::pair{600, 84.0}, std::pair{140, 64.0}}) {
        SCOPED_TRACE(height);
        // No playlists at all, which is also what makes the empty-list note visible below.
        SidebarStores stores({});
        QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nSidebar { width: 232; height: %1 }\n").arg(height),
                       QSize(232, height), [&](QQmlEngine& engine) {
                           engine.rootContext()->setContextProperty(QStringLiteral("stores"), &stores.tree);
                       });
        // An exact comparison, so it waits until any change of height has come to its end.
        ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("sidebarFoot"))->height() == foot; }));
        EXPECT_TRUE(scene.item(QStringLiteral("noPlaylists"))->isVisible());
        // The open analyzer fills the foot's width, its bottom on the sidebar's bottom edge.
        QQuickItem* analyzer = scene.item(QStringLiteral("spectrumAnalyzer"));
        ASSERT_NE(analyzer, nullptr);
        EXPECT_EQ(analyzer->width(), 232);
        // Scene coordinates grow downwards, so a bottom edge equal to the window's height means
        // the analyzer touches the lower edge with no gap.
        EXPECT_EQ(analyzer->mapToScene(QPointF(0, analyzer->height())).y(), height);
        EXPECT_FALSE(scene.item(QStringLiteral("footButtons"))->isVisible()) << "the buttons show on hover";
        scene.waitForFrame();
        scene.save(QStringLiteral("sidebar_foot_open_%1").arg(height));
        runTask(stores.settings.setAnalyzerOpen(false));
        // Closed, the foot has the same 54 px at both window heights, as that is below the 64 px
        // limit of the small window as well.
        ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("sidebarFoot"))->height() == 54; }));
        // A closed analyzer is not made at all, so it measures nothing.
        EXPECT_EQ(scene.item(QStringLiteral("spectrumAnalyzer")), nullptr);
        // The pointer has not been moved in this test, so the buttons show here without hover;
        // with the analyzer open they did not.
        EXPECT_TRUE(scene.item(QStringLiteral("footButtons"))->isVisible());
        scene.waitForFrame();
        scene.save(QStringLiteral("sidebar_foot_%1").arg(height));
    }
}

// While the selected library's server is still being connected, the sections and the playlists
// header show dimmed and inert, and so do the playlists; the source switcher stays usable.
TEST(SidebarScreen, whileWaitingOnAServerTheListsAreInert) {
    // Two servers, of which the second is given a connection failure. The selected key "s2~1"
    // starts with that server's tag, so the selection rests on a library that cannot be reached
    // while the first server has no failure set.
    kstest::ScopeState scope({{.tag = QStringLiteral("s"), .label = QStringLiteral("Home"), .libraries = {QStringLiteral("Music")}},
                              {.tag = QStringLiteral("s2"), .label = QStringLiteral("Loft"), .libraries = {QStringLiteral("Music")},
                               .failure = QStringLiteral("Could not connect: timed out")}},
                             {QStringLiteral("s2~1")});
    // No playlists store is given here, so the sidebar must also come up without one.
    app::StoreTree tree;
    tree.give(QStringLiteral("AppSettings"), &scope.settings);
    tree.give(QStringLiteral("AppState"), scope.state.get());
    tree.give(QStringLiteral("LibraryFilter"), scope.filter.get());
    QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nSidebar { width: 232; height: 600 }\n"), QSize(232, 600),
                   [&](QQmlEngine& engine) { engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree); });
    QQuickItem* dimmer = scene.item(QStringLiteral("sidebarWaitDimmer"));
    ASSERT_NE(dimmer, nullptr);
    ASSERT_TRUE(runUntil([&] { return dimmer->property("unavailable").toBool(); }));
    // A threshold, not an equality: the dimming may arrive gradually, and the wait ends once the
    // opacity is down to about a third.
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("sidebarPlaylists"))->parentItem()->opacity() <= 0.36; }));
    EXPECT_FALSE(scene.item(QStringLiteral("sidebarPlaylists"))->parentItem()->isEnabled());
    // An item in Qt Quick reports itself disabled when an ancestor is, so this holds whether the
    // row or something around it was switched off.
    EXPECT_FALSE(scene.item(QStringLiteral("section_albums"))->isEnabled());
    scene.waitForFrame();
    scene.save(QStringLiteral("sidebar_waiting"));
}

// A playlist row dragged with the mouse two rows down takes that place, in a sidebar whose list
// scrolls; the list's own scrolling does not take the drag.
TEST(SidebarScreen, aDraggedPlaylistTakesItsNewPlace) {
    SidebarStores stores(somePlaylists());
    QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nSidebar { width: 232; height: 500 }\n"), QSize(232, 500),
                   [&](QQmlEngine& engine) { engine.rootContext()->setContextProperty(QStringLiteral("stores"), &stores.tree); });
    auto* model = scene.item(QStringLiteral("sidebar"))->property("model").value<app::SidebarModel*>();
    ASSERT_NE(model, nullptr);
    // The ids in the order the model lists them now; read afresh at each call, so it can be polled
    // after the drop.
    const auto ids = [&] {
        QStringList shown;
        for (const QVariant& row : model->playlists()) shown << row.toMap().value(QStringLiteral("id")).toString();
        return shown;
    };
    // The expected result is built from the order shown at the start, not from the order in which
    // the playlists were made, as the store may sort them.
    const QStringList before = ids();
    ASSERT_EQ(before.size(), 5);
    QQuickItem* scroller = scene.item(QStringLiteral("sidebarScroll"));
    ASSERT_NE(scroller, nullptr);
    // A precondition of the test: if everything fitted, the list would have no scrolling that
    // could compete for the drag.
    ASSERT_GT(scroller->property("contentHeight").toDouble(), scroller->height()) << "the list scrolls";
    QQuickItem* first = scene.item(QStringLiteral("playlist_") + before[0]);
    ASSERT_NE(first, nullptr);
    scene.waitForFrame();

    const QPointF from = scene.centreOf(first);
    scene.mousePress(from);
    // Fourteen moves of 5 px with a frame after each, so the drag passes any start distance and
    // the rows can follow, as they would under a hand. One jump of 70 px would not exercise that.
    for (int dy = 5; dy <= 70; dy += 5) {
        scene.mouseMove(from + QPointF(0, dy));
        scene.waitForFrame();
    }
    scene.mouseRelease(from + QPointF(0, 70));
    QStringList after = before;
    // The target index counts after the row is taken out: a, b, c, d, e becomes b, c, a, d, e. The
    // model's own move call uses the same pair of numbers in the full-width test.
    after.move(0, 2);
    ASSERT_TRUE(runUntil([&] { return ids() == after; })) << ids().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(model->ownOrder());

}

// A long list makes the rows of the playlists near the shown part only; scrolling to its end
// makes the last ones, each at its place, and a row there can be dragged to another.
TEST(SidebarScreen, aLongListMakesOnlyTheRowsNearTheShownPart) {
    // Sixty lists numbered with two digits, so 7 becomes "07". That keeps an order by text equal
    // to the order by number; without the zero "List 10" would come before "List 2" and the places
    // checked below would not match.
    QList<ks::Playlist> many;
    for (int i = 0; i < 60; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        many << playlist(QStringLiteral("p") + n, QStringLiteral("List ") + n, 1);
    }
    SidebarStores stores(many);
    QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nSidebar { width: 232; height: 500 }\n"), QSize(232, 500),
                   [&](QQmlEngine& engine) { engine.rootContext()->setContextProperty(QStringLiteral("stores"), &stores.tree); });
    // A row counts as made when its holder exists and has a label inside. A missing holder and an
    // empty one both count as not made.
    const auto made = [&](const QString& id) {
        QQuickItem* holder = scene.item(QStringLiteral("playlist_f~") + id);
        return holder != nullptr && !holder->findChildren<QQuickItem*>(QStringLiteral("rowLabel")).isEmpty();
    };
    ASSERT_TRUE(runUntil([&] { return made(QStringLiteral("p00")); }));
    EXPECT_FALSE(made(QStringLiteral("p59")));
    QQuickItem* scroller = scene.item(QStringLiteral("sidebarScroll"));
    // The largest scroll position is the content's height less the height of the visible part. It
    // is set directly, without a gesture, which works because the content's height covers rows
    // that are not made yet.
    scroller->setProperty("contentY", scroller->property("contentHeight").toDouble() - scroller->height());
    EXPECT_TRUE(runUntil([&] { return made(QStringLiteral("p59")); }));
    // Rows left behind must go again; otherwise scrolling through a long list would end with all
    // of them made.
    EXPECT_TRUE(runUntil([&] { return !made(QStringLiteral("p00")); }));
    // Every made row stands at its own place with its own name.
    int rows = 0;
    for (QQuickItem* holder : scene.root()->findChildren<QQuickItem*>()) {
        if (!holder->objectName().startsWith(QLatin1String("playlist_f~p"))) continue;
        // "playlist_f~p" is 12 characters long, so "playlist_f~p55" leaves "55", which is the
        // playlist's place in the list as well.
        const int index = holder->objectName().mid(12).toInt();
        const QList<QQuickItem*> labels = holder->findChildren<QQuickItem*>(QStringLiteral("rowLabel"));
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front()->property("text").toString(), QStringLiteral("List %1").arg(index, 2, 10, QLatin1Char('0')));
        // A row's position comes from its index alone: row 57 stands 57 row heights down although
        // the first rows no longer exist.
        EXPECT_DOUBLE_EQ(holder->y(), index * holder->height());
        ++rows;
    }
    // A loose upper limit, well under the 60 playlists, so that a few extra rows made around the
    // visible part do not fail the test.
    EXPECT_LT(rows, 25);

    // A row dragged there two rows down takes that place.
    scene.waitForFrame();
    // The row is looked up by its id after the scroll, since its item did not have to exist before
    // it.
    const QPointF from = scene.centreOf(scene.item(QStringLiteral("playlist_f~p55")));
    scene.mousePress(from);
    for (int dy = 5; dy <= 70; dy += 5) {
        scene.mouseMove(from + QPointF(0, dy));
        scene.waitForFrame();
    }
    scene.mouseRelease(from + QPointF(0, 70));
    auto* model = scene.item(QStringLiteral("sidebar"))->property("model").value<app::SidebarModel*>();
    // Two rows down from 55 is 57. The move must be counted in the whole list, not among the rows
    // that happen to be made.
    EXPECT_TRUE(runUntil([&] {
        return model->playlists().at(57).toMap().value(QStringLiteral("id")).toString() == QStringLiteral("f~p55");
    }));
}

// The pinned radios under their header, in both forms, with long, right-to-left and
// HTML-looking names shown as plain text; a click selects a radio's row, an unpinned radio
// is not listed.
TEST(SidebarScreen, pinnedRadiosListUnderTheirHeader) {
    kstest::ScopeState scope({{.tag = QStringLiteral("a"), .label = QStringLiteral("Den"), .libraries = {QStringLiteral("Music")}}});
    app::SavedRadios radios(scope.preferences.get(), scope.clock);
    // The order matters: the last entry is the one unpinned below, and the first three are
    // expected in the sidebar with these exact names. The second is 300 letters wide so that it
    // cannot fit.
    const QList<std::pair<const char*, QString>> named{
        {"jazz", QStringLiteral("<i>not italic</i> &amp; radio")},
        {"ambient", QString(300, QLatin1Char('w'))},
        {"blues", QStringLiteral("راديو البلوز")},
        {"folk", QStringLiteral("Folk radio")}};
    QStringList ids;
    for (const auto& [genre, name] : named) {
        // The radio is kept first, because renaming needs the id that keeping it returns. No pin
        // is set for the first three, so the test also relies on a newly kept radio being pinned.
        ids << radios.keep(scope.combined, ks::RadioSeed::genre(QString::fromLatin1(genre))).first.id;
        radios.rename(ids.back(), name);
    }
    radios.setPinned(ids.back(), false);
    app::StoreTree tree;
    tree.give(QStringLiteral("AppSettings"), &scope.settings);
    tree.give(QStringLiteral("AppState"), scope.state.get());
    tree.give(QStringLiteral("SavedRadios"), &radios);
    QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nSidebar { width: 232; height: 600 }\n"), QSize(232, 600),
                   [&](QQmlEngine& engine) { engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree); });
    // The header is looked up before its visibility is read, as it may not exist yet on the first
    // polls.
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("radiosHeader")) && scene.item(QStringLiteral("radiosHeader"))->isVisible(); }));
    // An unpinned radio has no item at all, which is stricter than a hidden row.
    EXPECT_EQ(scene.item(QStringLiteral("radio_") + ids[3]), nullptr);
    for (int i = 0; i < 3; ++i) {
        QQuickItem* row = scene.item(QStringLiteral("radio_") + ids[i]);
        ASSERT_NE(row, nullptr) << i;
        const QList<QQuickItem*> labels = row->findChildren<QQuickItem*>(QStringLiteral("rowLabel"));
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front()->property("text").toString(), named[i].second);
        // The text property reads the same whether or not it is drawn as markup, so the format has
        // to be checked as well.
        EXPECT_EQ(labels.front()->property("textFormat").toInt(), int(Qt::PlainText));
        // The label's right edge must stay within the 232 px sidebar, which the 300-letter name
        // would break if it were laid out at its full width.
        EXPECT_LE(labels.front()->mapToScene(QPointF(labels.front()->width(), 0)).x(), 232);
    }
    QQuickItem* first = scene.item(QStringLiteral("radio_") + ids[0]);
    scene.waitForFrame();
    scene.click(scene.centreOf(first));
    EXPECT_TRUE(runUntil([&] { return first->property("selected").toBool(); }));
    // Takes the pointer off the row, so the fill checked next comes from the selection and not
    // from hover.
    scene.mouseMove(QPointF(5, 590));
    QQuickItem* fill = first->findChild<QQuickItem*>(QStringLiteral("rowFill"));
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(runUntil([&] { return fill->opacity() == 1; }));
    scene.waitForFrame();
    scene.save(QStringLiteral("sidebar_radios"));

    runTask(scope.settings.setSidebarCollapsed(true));
    auto* model = scene.item(QStringLiteral("sidebar"))->property("model").value<app::SidebarModel*>();
    ASSERT_TRUE(runUntil([&] { return model->collapsed(); }));
    // The collapsed form keeps the pinned radios' rows; it does not drop them with their names.
    EXPECT_NE(scene.item(QStringLiteral("radio_") + ids[0]), nullptr);
    scene.waitForFrame();
    scene.save(QStringLiteral("sidebar_radios_collapsed"));
}
