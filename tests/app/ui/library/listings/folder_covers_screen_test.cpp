// Folder covers over the real program: a music folder made by the fixtures, whose album has a
// cover.png of one strong colour, or that cover in its tracks' tags, is added as the sign-in
// screen adds it and scanned by the real folder source; the library shell over the real store
// tree shows that cover on the album's card, on the album's page and in the player bar once the
// album plays. Each is checked in the window's own pixels, in the middle of the picture's box.
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "ks_core/scanner/embedded_cover.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QUrl>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {
namespace folder_covers {

constexpr unsigned coverColour = 0xd0262e;

std::vector<kstest::FixtureAlbum> redAlbum(bool coverInTags = false) {
    return [&] {
        kstest::FixtureAlbum album;
        album.coverInTags = coverInTags;
        album.artist = QStringLiteral("Cy Moor");
        album.title = QStringLiteral("Red Harbour");
        album.year = 2016;
        album.cover = coverColour;
        album.tracks = {QStringLiteral("Far Shore"), QStringLiteral("Low Sun")};
        album.seconds = 60;
        return std::vector<kstest::FixtureAlbum>{album};
    }();
}

double shownOpacity(const QQuickItem* item) {
    double opacity = 1;
    for (; item; item = item->parentItem()) opacity *= item->opacity();
    return opacity;
}

void collectArt(QQuickItem* item, const QString& address, QList<QQuickItem*>& found) {
    if (!item->isVisible()) return;
    if (item->property("address").toString() == address && item->property("showing").isValid()) found << item;
    for (QQuickItem* child : item->childItems()) collectArt(child, address, found);
}

// The pictures of that address under `within` that the window draws whole, loaded.
QList<QQuickItem*> shownArt(QmlScene& scene, QQuickItem* within, const QString& address) {
    QList<QQuickItem*> found;
    if (within) collectArt(within, address, found);
    QList<QQuickItem*> shown;
    for (QQuickItem* art : found) {
        const QRectF box = art->mapRectToScene(QRectF(0, 0, art->width(), art->height()));
        if (art->property("showing").toBool() && shownOpacity(art) > 0.99 && box.width() >= 24 &&
            QRectF(QPointF(0, 0), scene.window().size()).contains(box))
            shown << art;
    }
    return shown;
}

// Whether the window's pixel in the middle of each picture is the cover's colour (once the
// placeholder over a picture has faded out).
bool middlesAreTheCover(QmlScene& scene, const QList<QQuickItem*>& art, QString& seen) {
    const QImage frame = scene.grab();
    const QColor wanted = QColor::fromRgb(coverColour);
    seen.clear();
    bool all = !art.isEmpty();
    for (QQuickItem* picture : art) {
        const QPointF middle = scene.centreOf(picture) * frame.devicePixelRatio();
        const QColor pixel = frame.pixelColor(middle.toPoint());
        seen += pixel.name() + QLatin1Char(' ');
        all = all && std::abs(pixel.red() - wanted.red()) <= 12 && std::abs(pixel.green() - wanted.green()) <= 12 &&
              std::abs(pixel.blue() - wanted.blue()) <= 12;
    }
    return all;
}


class FolderCoversScreen : public testing::TestWithParam<bool> {};

// A cover in the folder, or one left in the tracks' files, whose sizes are made as they are asked for.
TEST_P(FolderCoversScreen, aFoldersCoverShowsOnItsCardItsPageAndInThePlayerBar) {
    const bool inTags = GetParam();
    kstest::ProgramWorld world;
    const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
    kstest::makeFolderLibrary(music, redAlbum(inTags));
    world.addFolder(music);
    const std::optional<ks::Album> album = world.album(QStringLiteral("Red Harbour"));
    ASSERT_TRUE(album);
    ASSERT_TRUE(album->thumb);
    const std::optional<QUrl> address = world.library().imageUri(*album->thumb, 400);
    ASSERT_TRUE(address);
    const QString cover = address->toString();
    if (inTags) EXPECT_EQ(address->scheme(), ks::EmbeddedCover::scheme());
    else EXPECT_EQ(cover, QUrl::fromLocalFile(QDir(kstest::albumFolder(music, redAlbum(), 0)).filePath(QStringLiteral("cover.png"))).toString());

    std::unique_ptr<QmlScene> scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
    auto* navigator = scene->root()->property("navigator").value<app::ShellNavigator*>();
    ASSERT_NE(navigator, nullptr);
    QString seen;
    // The page on top; the pages under it stay in the window, covered.
    const auto page = [&] { return scene->item(QStringLiteral("pageStack"))->property("currentItem").value<QQuickItem*>(); };

    // The album's card on the albums page.
    navigator->select(QStringLiteral("albums"));
    ASSERT_TRUE(runUntil([&] { return !shownArt(*scene, page(), cover).isEmpty(); }, 20s)) << "no card shows " << cover.toStdString();
    EXPECT_TRUE(runUntil([&] { return middlesAreTheCover(*scene, shownArt(*scene, page(), cover), seen); }, 5s)) << seen.toStdString();
    scene->save(QStringLiteral("folder_cover_albums") + (inTags ? QStringLiteral("_in_tags") : QString()));

    // The album's page.
    navigator->push(app::albumPage(*album));
    ASSERT_TRUE(runUntil([&] {
        return scene->item(QStringLiteral("albumHero")) && !shownArt(*scene, page(), cover).isEmpty() &&
               !scene->item(QStringLiteral("pageStack"))->property("busy").toBool();
    }, 20s));
    EXPECT_TRUE(runUntil([&] { return middlesAreTheCover(*scene, shownArt(*scene, page(), cover), seen); }, 5s)) << seen.toStdString();
    scene->save(QStringLiteral("folder_cover_album_page") + (inTags ? QStringLiteral("_in_tags") : QString()));

    // The player bar, once the album plays.
    world.playAlbum(album->title);
    const auto barCover = [&]() -> QList<QQuickItem*> {
        QList<QQuickItem*> shown;
        for (QQuickItem* art : shownArt(*scene, scene->window().contentItem(), cover))
            if (art->objectName() == QLatin1String("nowPlayingCover")) shown << art;
        return shown;
    };
    ASSERT_TRUE(runUntil([&] { return !barCover().isEmpty(); }, 20s)) << "the player bar shows no cover";
    EXPECT_TRUE(runUntil([&] { return middlesAreTheCover(*scene, barCover(), seen); }, 5s)) << seen.toStdString();
    scene->save(QStringLiteral("folder_cover_player_bar") + (inTags ? QStringLiteral("_in_tags") : QString()));
    runTask(world.player().pause(), 10s);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FolderCoversScreen, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "inTags" : "coverFile"; });

} // namespace folder_covers
} // namespace
