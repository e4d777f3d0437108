// The collapsed player as QML draws it over its real view-model and the real stores: narrow and
// wide at the edge of 660 px, the compact pages pushed on its panes with long and hostile names,
// Escape's steps through the shell's key path, and a screenshot of each.
#include "app/start/store_tree.h"
#include "app/ui/collapsed/collapsed_player.h"
#include "app/ui/collapsed/compact_navigator.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/launch/screen_components.h"
#include "tests/app/ui/library/pages_fixture.h"
#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include "tests/support/app_qml_plugin.h"

using kstest::QmlScene;
using kstest::runUntil;

namespace {

// The phrase has 47 characters, so seven copies give 329 and left() cuts them to 300. The cut
// falls right after the word "long" and not on a space, so nothing at the end can be lost to
// trimming when texts are compared.
const QString longName = QString(QStringLiteral("Songs for the long drive home through the rain ")).repeated(7).left(300);
const QString rightToLeft = QStringLiteral("أغاني الطريق الطويل إلى البيت تحت المطر");
// Tags and an entity in one title. A row that stripped or decoded them would no longer equal this
// string.
const QString htmlLooking = QStringLiteral("<b>Bold</b> &amp; <i>loud</i>");

// One collapsed player in a window over the stores of PagesState. Members are destroyed in reverse
// order and the base after them, so the scene goes before the tree and the stores it was given;
// `scene` has to stay the last member.
struct World : kstest::PagesState {
    app::StoreTree tree;
    std::unique_ptr<QmlScene> scene;

    // The library is filled and announced with libraryChanged() first, then the stores go into the
    // tree, and the scene is built last, when everything its QML can look up is in place.
    explicit World(QSize size) {
        album(QStringLiteral("a1"), longName, 3000);
        album(QStringLiteral("a2"), rightToLeft, 2000);
        // last() has to mean a2, so no other album() call may come between. The artist list is
        // what turns this album's subtitle into links.
        server().allAlbums.last().artists = {ks::ArtistRef{rightToLeft, QStringLiteral("r1")}};
        server().allAlbums.last().year = 2024;
        album(QStringLiteral("a3"), htmlLooking, 1000, QString());
        // All three tracks belong to a1, so its page has three rows, the first with the long
        // title.
        for (const QString& id : {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}) trackOf(QStringLiteral("a1"), id);
        server().allTracks[0].title = longName;
        libraryChanged();
        tree.give(QStringLiteral("AppSettings"), &settings);
        tree.give(QStringLiteral("AppState"), state.get());
        tree.give(QStringLiteral("LibraryFilter"), filter.get());
        tree.give(QStringLiteral("PlaylistsStore"), playlists.get());
        tree.give(QStringLiteral("RatingsStore"), &ratings);
        tree.give(QStringLiteral("TurnedOff"), turnedOff.get());
        tree.give(QStringLiteral("SavedRadios"), radios.get());
        scene = std::make_unique<QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
CollapsedPlayer {}
)"),
                                           size, [this](QQmlEngine& engine) {
                                               app::FxArtImages::shared().install(engine);
                                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
                                               // A context property does not take ownership of its
                                               // object, so the engine is also passed as the second
                                               // argument to own it.
                                               engine.rootContext()->setContextProperty(
                                                   QStringLiteral("screens"), new app::ScreenComponents(engine, &engine));
                                           });
        // The QML gives the player no size. The width set here decides between the narrow and the
        // wide layout.
        scene->root()->setSize(size);
        // The pointer rests over the panes, away from the controls and their tips.
        scene->mouseMove(QPointF(size.width() - 40, size.height() / 2.0));
        // The navigator and the QML stack each count their pages, and both must have the root page
        // before a test acts. EXPECT is used because gtest's ASSERT macros do not work in a
        // constructor; a timeout is recorded and the test goes on.
        EXPECT_TRUE(runUntil([&] { return pane().depth() == 1 && stack()->property("depth").toInt() == 1; }));
    }
    app::CollapsedPlayerModel& model() const {
        return *scene->root()->property("model").value<app::CollapsedPlayerModel*>();
    }
    app::CompactNavigator& pane() const { return *model().navigator(); }
    QQuickItem* stack() const { return scene->item(QStringLiteral("paneStack")); }
    QQuickItem* top() const { return stack()->property("currentItem").value<QQuickItem*>(); }
    // Pages share object names, such as compactRowTitle on the albums list and on an album's page,
    // so a match must also lie under the stack's current item. Null means that the top page shows
    // no such item.
    QQuickItem* inTop(const QString& name) const {
        for (QQuickItem* child : scene->items(name))
            if (child->isVisible() && top()->isAncestorOf(child)) return child;
        return nullptr;
    }
    // The texts keep the order of scene->items(), on which the comparison with a newest-first list
    // depends.
    QStringList visibleTexts(const QString& name) const {
        QStringList texts;
        for (QQuickItem* child : scene->items(name))
            if (child->isVisible() && top()->isAncestorOf(child)) texts << child->property("text").toString();
        return texts;
    }
    // Positions are not final while the stack is busy changing pages. A timeout here leaves this
    // helper but does not stop the test that called it.
    void settled() const {
        ASSERT_TRUE(runUntil([&] { return !stack()->property("busy").toBool(); }));
        scene->waitForFrame();
        scene->waitForFrame();
    }
    // Every visible text of the top page lies within the pane column.
    void nothingSpills() const {
        // Both boxes are mapped to scene coordinates, so rows at any depth of nesting compare
        // directly with the column.
        const QRectF column = scene->item(QStringLiteral("paneColumn"))->mapRectToScene(
            QRectF(0, 0, scene->item(QStringLiteral("paneColumn"))->width(), scene->item(QStringLiteral("paneColumn"))->height()));
        for (QQuickItem* child : scene->items(QStringLiteral("compactRowTitle")) + scene->items(QStringLiteral("compactRowSubtitle"))) {
            if (!child->isVisible() || !top()->isAncestorOf(child)) continue;
            const QRectF box = child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
            if (box.width() <= 0) continue;
            // Half a pixel of slack allows for fractional positions.
            EXPECT_LE(box.right(), column.right() + 0.5) << child->objectName().toStdString();
            EXPECT_GE(box.left(), column.left() - 0.5) << child->objectName().toStdString();
        }
    }
};

} // namespace

TEST(CollapsedPlayerScreen, narrowBelow660AndWideFromItWithItsLeftColumn) {
    {
        // The block destroys the narrow player before the wide one is built.
        World w(QSize(659, 560));
        w.settled();
        EXPECT_FALSE(w.scene->item(QStringLiteral("wideNowPlaying"))->isVisible());
        EXPECT_DOUBLE_EQ(w.scene->item(QStringLiteral("paneColumn"))->width(), 659);
        EXPECT_FALSE(w.scene->item(QStringLiteral("backRow"))->isVisible());
    }
    World w(QSize(660, 560));
    w.settled();
    EXPECT_TRUE(w.scene->item(QStringLiteral("wideNowPlaying"))->isVisible());
    EXPECT_DOUBLE_EQ(w.scene->item(QStringLiteral("wideNowPlaying"))->width(), 320);
    // The left column takes 320 px and 1 px lies between, which leaves 660 - 320 - 1 = 339 px for
    // the panes.
    EXPECT_DOUBLE_EQ(w.scene->item(QStringLiteral("paneColumn"))->x(), 321);
    ASSERT_TRUE(runUntil([&] { return w.model().wide(); }));
    // Wide, the root page shows the queue instead of a second now playing.
    EXPECT_NE(w.inTop(QStringLiteral("queuePane")), nullptr);
}

TEST(CollapsedPlayerScreen, compactPagesWithHostileNamesStayInsideTheirRows) {
    for (const QSize size : {QSize(400, 640), QSize(960, 600)}) {
        World w(size);
        const bool wide = size.width() >= 660;
        w.model().openSection(QStringLiteral("albums"));
        ASSERT_TRUE(runUntil([&] { return w.visibleTexts(QStringLiteral("compactRowTitle")).size() == 3; }));
        w.settled();
        // Newest first, a blank title would read "Unknown album"; texts are shown as written.
        EXPECT_EQ(w.visibleTexts(QStringLiteral("compactRowTitle")), (QStringList{longName, rightToLeft, htmlLooking}));
        EXPECT_EQ(w.scene->property(QStringLiteral("backTitle"), "text").toString(), QStringLiteral("Albums"));
        // The album that lists its artists names them as links, with its year.
        ASSERT_EQ(w.scene->items(QStringLiteral("compactRowCredits")).size(), 1);
        // The other two albums have no artist list and keep the plain subtitle, hence one row of
        // credits and two subtitles.
        EXPECT_EQ(w.visibleTexts(QStringLiteral("compactRowSubtitle")).size(), 2);
        w.nothingSpills();
        w.scene->save(wide ? QStringLiteral("collapsed_albums_wide_960x600") : QStringLiteral("collapsed_albums_narrow_400x640"));

        // A click on the album's row opens its page above the albums.
        QQuickItem* firstTitle = nullptr;
        for (QQuickItem* title : w.scene->items(QStringLiteral("compactRowTitle")))
            if (title->isVisible() && title->property("text").toString() == longName) firstTitle = title;
        ASSERT_NE(firstTitle, nullptr);
        w.scene->click(w.scene->centreOf(firstTitle));
        ASSERT_TRUE(runUntil([&] { return w.pane().depth() == 2; }));
        w.settled();
        // The albums list had three titles as well, so this count means a1's tracks only once the
        // depth is 2 and the change of page is over.
        ASSERT_TRUE(runUntil([&] { return w.visibleTexts(QStringLiteral("compactRowTitle")).size() == 3; }));
        w.settled();
        EXPECT_EQ(w.visibleTexts(QStringLiteral("compactHeadTitle")), QStringList{longName});
        EXPECT_EQ(w.scene->property(QStringLiteral("backTitle"), "text").toString(), longName);
        const QQuickItem* title = w.scene->item(QStringLiteral("backTitle"));
        // The text property still holds all 300 characters, as checked above; `truncated` says
        // that the drawing is cut short.
        EXPECT_TRUE(title->property("truncated").toBool());
        w.nothingSpills();
        w.scene->save(wide ? QStringLiteral("collapsed_album_wide_960x600") : QStringLiteral("collapsed_album_narrow_400x640"));
    }
}

TEST(CollapsedPlayerScreen, escapeStepsBackFromAPageToLyricsToNowPlaying) {
    World w(QSize(400, 640));
    // Lyrics becomes the root pane, so the album opened next lies above it and two steps back are
    // needed to reach now playing.
    w.model().toggleLyrics(false);
    ks::Album first = w.server().allAlbums.first();
    first.id = QStringLiteral("s~a1");
    w.model().openFromSearch({}, app::albumMap(first), {});
    ASSERT_TRUE(runUntil([&] { return w.stack()->property("depth").toInt() == 2; }));
    w.settled();
    // What the shell does on Escape: it asks the player to go back.
    QMetaObject::invokeMethod(w.scene->root(), "back");
    // The result of invokeMethod is ignored, so a missing `back` would show up here as a timeout.
    ASSERT_TRUE(runUntil([&] { return w.stack()->property("depth").toInt() == 1 && w.model().lyricsShown(); }));
    EXPECT_NE(w.inTop(QStringLiteral("lyricsPane")), nullptr);
    QMetaObject::invokeMethod(w.scene->root(), "back");
    // The model can change before the QML has drawn the pane, so the wait asks for both.
    ASSERT_TRUE(runUntil([&] { return w.model().onNowPlaying() && w.inTop(QStringLiteral("nowPlayingPane")) != nullptr; }));
    EXPECT_FALSE(w.scene->item(QStringLiteral("backRow"))->isVisible());
}
