// The genre map as the user reaches it: a folder of tagged files that the fixtures make, scanned by
// the real folder source, the library shell over the real store tree, the genres page's map
// toggle, and the map's QML in a real window. A click selects a genre and its panel plays the
// genre through the real player (libmpv with no sound output); a dive shows the breadcrumb and an
// artist's panel with its covers, whose Play puts the artist on top of the genre's queue; Escape
// clears and surfaces. A library without genre tags shows only the empty message.
#include "app/playback/player_service.h"
#include "app/ui/genre_map/genre_map_state.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QDir>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using app::GenreMapState;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {
namespace genre_map_screen {

kstest::FixtureAlbum fixture(const QString& artist, const QString& title, const QString& genre, int year) {
    kstest::FixtureAlbum album;
    album.artist = artist;
    album.title = title;
    album.genre = genre;
    album.year = year;
    album.tracks = {title + QStringLiteral(" One"), title + QStringLiteral(" Two")};
    album.seconds = 3;
    return album;
}

void click(QmlScene& scene, QPointF at) {
    QTest::mouseMove(&scene.window(), at.toPoint());
    QTest::mouseClick(&scene.window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
}

QString textOf(QmlScene& scene, const QString& name) {
    QQuickItem* item = scene.item(name);
    return item ? item->property("text").toString() : QString();
}

class GenreMapScreen : public ::testing::Test {
protected:
    // Shows the shell on the genres page's map over a folder of these albums.
    void open(const std::vector<kstest::FixtureAlbum>& albums) {
        const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
        kstest::makeFolderLibrary(music, albums);
        world.addFolder(music);
        scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
        auto* navigator = scene->root()->property("navigator").value<app::ShellNavigator*>();
        ASSERT_NE(navigator, nullptr);
        navigator->select(QStringLiteral("genres"));
        ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("viewToggleMap")) != nullptr; }, 20s));
        scene->waitForFrame();
        click(*scene, scene->centreOf(scene->item(QStringLiteral("viewToggleMap"))));
        ASSERT_TRUE(runUntil([&] {
            map = stateOf();
            return map && map->mode() != QStringLiteral("loading");
        }, 20s));
    }
    GenreMapState* stateOf() const {
        for (QQuickItem* slot : scene->items(QStringLiteral("genreMapSlot")))
            if (auto* loaded = slot->property("item").value<QQuickItem*>())
                return loaded->property("mapState").value<GenreMapState*>();
        return nullptr;
    }
    // Where a star of the shown scene is in the window, once the camera stands still.
    QPointF starInWindow(int star) {
        EXPECT_TRUE(runUntil([&] { return !map->ticking(); }, 20s));
        QQuickItem* surface = scene->item(QStringLiteral("genreMapSurface"));
        return surface->mapToScene(map->projection().p[star]);
    }
    int genreNamed(const QString& name) const {
        const QList<ks::GenreNode>& nodes = map->data()->graph().nodes();
        for (int i = 0; i < nodes.size(); ++i)
            if (nodes[i].name == name) return i;
        return -1;
    }
    void TearDown() override {
        if (world.player().playing()) runTask(world.player().pause(), 10s);
        scene.reset();
    }

    kstest::ProgramWorld world;
    std::unique_ptr<QmlScene> scene;
    GenreMapState* map = nullptr;
};

TEST_F(GenreMapScreen, SelectPlayDiveAndSurface) {
    open({fixture(QStringLiteral("Cy Moor"), QStringLiteral("Red Harbour"), QStringLiteral("Rock"), 2016),
          fixture(QStringLiteral("Cy Moor"), QStringLiteral("Low Tide"), QStringLiteral("Rock"), 2019),
          fixture(QStringLiteral("Ana Reed"), QStringLiteral("Iron Bells"), QStringLiteral("Rock"), 2011),
          fixture(QStringLiteral("Ana Reed"), QStringLiteral("Blue Hour"), QStringLiteral("Jazz"), 2014),
          fixture(QStringLiteral("Night Trio"), QStringLiteral("Late Set"), QStringLiteral("Jazz"), 2003),
          fixture(QStringLiteral("Various Artists"), QStringLiteral("Porch Songs"), QStringLiteral("Folk"), 1999)});
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->mode(), QStringLiteral("overview"));
    EXPECT_EQ(map->accessibleLabel(), QStringLiteral("Map of %1 genres").arg(map->data()->graph().nodes().size()));
    ASSERT_NE(scene->item(QStringLiteral("genreMapHint")), nullptr);
    scene->save(QStringLiteral("genre_map_screen_overview"));

    // A click on Rock selects it and shows its panel.
    const int rock = genreNamed(QStringLiteral("Rock"));
    ASSERT_GE(rock, 0);
    click(*scene, starInWindow(rock));
    ASSERT_TRUE(runUntil([&] { return map->mode() == QStringLiteral("genre"); }, 5s));
    ASSERT_TRUE(runUntil([&] { return textOf(*scene, QStringLiteral("genreMapTitle")) == QStringLiteral("Rock"); }, 5s));
    EXPECT_EQ(textOf(*scene, QStringLiteral("genreMapCounts")).left(8), QStringLiteral("3 ALBUMS"));
    QQuickItem* play = scene->item(QStringLiteral("genreMapPlay"));
    ASSERT_NE(play, nullptr);
    const QString playLabel = play->property("label").toString();
    EXPECT_TRUE(playLabel == QStringLiteral("Play genre") || playLabel == QStringLiteral("Play cluster"));
    scene->waitForFrame();
    scene->save(QStringLiteral("genre_map_screen_genre"));

    // Its Play shuffles the genre (or its cluster) on the real player.
    click(*scene, scene->centreOf(play));
    ASSERT_TRUE(runUntil([&] { return world.player().playing() && world.player().positionNow().count() > 0; }, 30s))
        << "the genre did not play";
    const QList<ks::Track> played = world.player().contextTracks();
    EXPECT_GE(played.size(), 6) << "Rock's three albums at least";
    EXPECT_EQ(world.player().contextLabel(), map->clusterLabel(rock));

    // Dive in: the breadcrumb names the genre; an artist's panel plays its Rock albums.
    click(*scene, scene->centreOf(scene->item(QStringLiteral("genreMapDive"))));
    ASSERT_TRUE(runUntil([&] { return map->mode() == QStringLiteral("system") && !map->shifting(); }, 10s));
    ASSERT_TRUE(runUntil([&] { return textOf(*scene, QStringLiteral("genreMapDivedName")) == QStringLiteral("ROCK"); }, 5s));
    EXPECT_EQ(map->accessibleLabel(), QStringLiteral("Artists in Rock"));
    ASSERT_EQ(map->system()->artists.size(), 2);
    click(*scene, starInWindow(1));
    ASSERT_TRUE(runUntil([&] { return map->mode() == QStringLiteral("artist"); }, 5s));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("genreMapPlayArtist")) != nullptr; }, 5s));
    EXPECT_EQ(textOf(*scene, QStringLiteral("genreMapArtistKind")).endsWith(QStringLiteral("ARTIST")), true);
    QQuickItem* open = scene->item(QStringLiteral("genreMapOpenArtist"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->property("actionable").toBool()) << "folder artists have ids";
    ASSERT_TRUE(runUntil([&] { return !scene->items(QStringLiteral("genreMapCover")).isEmpty(); }, 5s));
    // Beside the panel, every album's cover is drawn whole inside the covers' area, as a square.
    (void)runUntil([] { return false; }, 400ms);
    QList<QRectF> drawn;
    QRectF area;
    for (QQuickItem* grid : scene->items(QStringLiteral("genreMapCoversGrid"))) {
        if (!grid->isVisible()) continue;
        area = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
        for (QQuickItem* cover : scene->items(QStringLiteral("genreMapCover")))
            if (cover->isVisible() && grid->isAncestorOf(cover))
                drawn.append(cover->mapRectToScene(QRectF(0, 0, cover->width(), cover->height())));
    }
    ASSERT_FALSE(area.isEmpty());
    ASSERT_EQ(drawn.size(), map->covers().size()) << "one cover for each of the artist's albums";
    EXPECT_EQ(drawn.size(), 2);
    for (const QRectF& box : drawn) {
        EXPECT_GT(box.width(), 40);
        EXPECT_NEAR(box.width(), box.height(), 0.5);
        EXPECT_TRUE(area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box)) << "a cover outside the covers' area";
    }
    scene->waitForFrame();
    scene->save(QStringLiteral("genre_map_screen_artist"));
    const app::GenreArtist artist = *map->selectedArtist();
    const QString artistLabel = map->artistLabel(artist, rock);
    EXPECT_EQ(artistLabel, artist.name + QStringLiteral(" · Rock"));
    // The artist's Play, right after the genre's, plays the artist's Rock albums on top of the
    // kept queue: they lead the player's context, and the cluster's upcoming tracks follow them.
    click(*scene, scene->centreOf(scene->item(QStringLiteral("genreMapPlayArtist"))));
    ASSERT_TRUE(runUntil([&] { return world.player().contextLabel() == artistLabel && world.player().playing(); }, 30s))
        << "the artist did not play: the player shows " << world.player().contextLabel().toStdString();
    QSet<QString> artistAlbums;
    for (int album : artist.albums) artistAlbums.insert(map->data()->albums()[album].id);
    const app::QueueEntryPtr current = world.player().currentEntry();
    ASSERT_TRUE(current && current->track.albumId);
    EXPECT_TRUE(artistAlbums.contains(*current->track.albumId));
    const QList<ks::Track> context = world.player().contextTracks();
    const qsizetype artistTracks = artist.albums.size() * 2;
    ASSERT_GE(context.size(), artistTracks);
    for (qsizetype k = 0; k < artistTracks; ++k)
        EXPECT_TRUE(context[k].albumId && artistAlbums.contains(*context[k].albumId)) << k;
    // Once the panel has slid into place.
    (void)runUntil([] { return false; }, 400ms);
    scene->waitForFrame();
    // Escape clears the artist, then surfaces with Rock selected.
    scene->window().requestActivate();
    QTest::keyClick(&scene->window(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return map->mode() == QStringLiteral("system"); }, 5s));
    QTest::keyClick(&scene->window(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return map->mode() == QStringLiteral("genre") && !map->shifting(); }, 10s));
    EXPECT_EQ(map->selected(), std::optional<int>(rock));
}

// Picking a star from the keyboard alone: Tab reaches the map; the first arrow makes a star
// current, drawn as the hovered one; an arrow moves it to a star drawn on its side; Enter selects
// the current star as a click does, its panel naming it; Escape clears the selection again.
TEST_F(GenreMapScreen, anArrowMovesTheCurrentStarAndEnterPicksIt) {
    open({fixture(QStringLiteral("Cy Moor"), QStringLiteral("Red Harbour"), QStringLiteral("Rock"), 2016),
          fixture(QStringLiteral("Ana Reed"), QStringLiteral("Blue Hour"), QStringLiteral("Jazz"), 2014),
          fixture(QStringLiteral("Night Trio"), QStringLiteral("Late Set"), QStringLiteral("Jazz"), 2003),
          fixture(QStringLiteral("Various Artists"), QStringLiteral("Porch Songs"), QStringLiteral("Folk"), 1999)});
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->mode(), QStringLiteral("overview"));
    QQuickItem* surface = scene->item(QStringLiteral("genreMapSurface"));
    ASSERT_NE(surface, nullptr);
    for (int i = 0; i < 40 && !surface->hasActiveFocus(); ++i) scene->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(surface->hasActiveFocus()) << "Tab never reached the map";
    ASSERT_TRUE(runUntil([&] { return !map->ticking(); }, 20s));

    EXPECT_EQ(map->hover(), std::nullopt);
    scene->keyClick(Qt::Key_Right);
    ASSERT_TRUE(map->hover().has_value()) << "the first arrow shows the current star";
    const int start = *map->hover();
    int moved = -1;
    int movedBy = 0;
    for (const int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up}) {
        scene->keyClick(key);
        if (map->hover() && *map->hover() != start) {
            moved = *map->hover();
            movedBy = key;
            break;
        }
    }
    ASSERT_GE(moved, 0) << "no arrow moved the current star";
    const QList<QPointF> drawn = map->projection().p;
    const QPointF gap = drawn[moved] - drawn[start];
    const double along = movedBy == Qt::Key_Right ? gap.x() : movedBy == Qt::Key_Left ? -gap.x()
                       : movedBy == Qt::Key_Down  ? gap.y() : -gap.y();
    EXPECT_GT(along, 0) << "the star lies on the arrow's side";
    scene->waitForFrame();
    scene->save(QStringLiteral("genre_map_screen_current_star"));

    scene->keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return map->mode() == QStringLiteral("genre"); }, 5s));
    EXPECT_EQ(map->selected(), std::optional<int>(moved));
    const QString name = map->data()->graph().nodes()[moved].name;
    EXPECT_TRUE(runUntil([&] { return textOf(*scene, QStringLiteral("genreMapTitle")) == name; }, 5s)) << name.toStdString();

    scene->keyClick(Qt::Key_Escape);
    EXPECT_TRUE(runUntil([&] { return map->mode() == QStringLiteral("overview"); }, 5s));
}

// A rim marker from the keyboard alone: in a system the arrows go on from the artists to the
// markers on the rim, the current marker drawn with the focus ring over its diamond and label,
// and Enter dives into the marker's genre as a click on it does.
TEST_F(GenreMapScreen, theArrowsReachARimMarkerAndEnterDivesIntoItsGenre) {
    open({fixture(QStringLiteral("Cy Moor"), QStringLiteral("Red Harbour"), QStringLiteral("Rock"), 2016),
          fixture(QStringLiteral("Ana Reed"), QStringLiteral("Iron Bells"), QStringLiteral("Rock"), 2011),
          fixture(QStringLiteral("Ana Reed"), QStringLiteral("Blue Hour"), QStringLiteral("Jazz"), 2014),
          fixture(QStringLiteral("Night Trio"), QStringLiteral("Late Set"), QStringLiteral("Jazz"), 2003)});
    ASSERT_NE(map, nullptr);
    const int rock = genreNamed(QStringLiteral("Rock"));
    ASSERT_GE(rock, 0);
    map->select(rock);
    map->diveSelected();
    ASSERT_TRUE(runUntil([&] { return map->mode() == QStringLiteral("system") && !map->shifting(); }, 10s));
    ASSERT_EQ(map->scene().markers.size(), 1) << "Ana Reed plays Jazz too";
    QQuickItem* surface = scene->item(QStringLiteral("genreMapSurface"));
    QQuickItem* ring = scene->item(QStringLiteral("genreMapMarkerRing"));
    ASSERT_TRUE(surface && ring);
    for (int i = 0; i < 40 && !surface->hasActiveFocus(); ++i) scene->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(surface->hasActiveFocus()) << "Tab never reached the map";
    ASSERT_TRUE(runUntil([&] { return !map->ticking(); }, 20s));
    EXPECT_FALSE(ring->isVisible());

    scene->keyClick(Qt::Key_Right);
    ASSERT_TRUE(map->hover().has_value()) << "the first arrow shows the current artist";
    for (int i = 0; i < 24 && !map->cursorMarker(); ++i)
        scene->keyClick(i % 8 < 2 ? Qt::Key_Right : i % 8 < 4 ? Qt::Key_Down : i % 8 < 6 ? Qt::Key_Left : Qt::Key_Up);
    ASSERT_EQ(map->cursorMarker(), std::optional<int>(0)) << "no arrow reached the marker";
    EXPECT_EQ(map->hover(), std::nullopt) << "one current place: no artist drawn as hovered besides";
    scene->waitForFrame();
    EXPECT_TRUE(ring->isVisible());
    const std::optional<QRectF> box = map->projection().markerBox(map->scene(), 0);
    ASSERT_TRUE(box);
    EXPECT_NEAR(ring->x(), box->x(), 2);
    EXPECT_NEAR(ring->y(), box->y(), 2);
    EXPECT_NEAR(ring->width(), box->width(), 0.5);
    scene->save(QStringLiteral("genre_map_screen_current_marker"));

    scene->keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return map->mode() == QStringLiteral("system") && !map->shifting() &&
                                      map->system()->genre == genreNamed(QStringLiteral("Jazz")); }, 10s));
    EXPECT_TRUE(runUntil([&] { return textOf(*scene, QStringLiteral("genreMapDivedName")) == QStringLiteral("JAZZ"); }, 5s));
    EXPECT_TRUE(surface->hasActiveFocus()) << "the map keeps the keys";
    EXPECT_FALSE(ring->isVisible());
}

TEST_F(GenreMapScreen, ALibraryWithoutGenresShowsOnlyItsMessage) {
    open({fixture(QStringLiteral("Cy Moor"), QStringLiteral("Red Harbour"), QString(), 2016)});
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mode(), QStringLiteral("empty"));
    QQuickItem* empty = scene->item(QStringLiteral("genreMapEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(scene->item(QStringLiteral("genreMapSurface"))->isVisible());
    EXPECT_FALSE(map->escape());
    scene->save(QStringLiteral("genre_map_screen_empty"));
}

} // namespace genre_map_screen
} // namespace
