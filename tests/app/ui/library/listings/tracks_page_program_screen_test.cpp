// The tracks page over the real program: a music folder made by the fixtures is scanned by the
// real folder source and shown by the library shell. A title saved in the metadata editor, opened
// from a row's menu and typed into by keys, shows in its row at once, and the list stays where it
// was scrolled to, as it does after a file is deleted from a row's menu; the rows' format tags
// follow the format colours setting.
#include "app/start/composition.h"
#include "app/state/app_settings.h"
#include "app/theme/fx_colors.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QJSValue>
#include <QKeyEvent>
#include <QQuickItem>

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {
namespace tracks_program {

// Three albums of fourteen tracks, "Song 01" to "Song 42" by title.
std::vector<kstest::FixtureAlbum> threeAlbums() {
    std::vector<kstest::FixtureAlbum> albums;
    for (int a = 0; a < 3; ++a) {
        kstest::FixtureAlbum album;
        album.artist = QStringLiteral("Ann");
        album.title = QStringLiteral("Album %1").arg(a + 1);
        album.year = 2000 + a;
        for (int t = 0; t < 14; ++t) album.tracks.append(QStringLiteral("Song %1").arg(a * 14 + t + 1, 2, 10, QLatin1Char('0')));
        albums.push_back(album);
    }
    return albums;
}

class TracksPageProgram : public ::testing::Test {
protected:
    void SetUp() override {
        music = QDir(world.root()).filePath(QStringLiteral("Music"));
        kstest::makeFolderLibrary(music, threeAlbums());
        world.addFolder(music);
        runTask(settings().setDeleteFilesOn(true));
    }
    app::AppSettings& settings() const { return world.composition().settings(); }

    void showTracks() {
        scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
        auto* navigator = scene->root()->property("navigator").value<app::ShellNavigator*>();
        ASSERT_NE(navigator, nullptr);
        navigator->select(QStringLiteral("tracks"));
        ASSERT_TRUE(runUntil([&] { return rows() && rows()->property("count").toInt() == 42; }, 20s));
    }

    QQuickItem* rows() const { return scene->item(QStringLiteral("trackRows")); }
    double contentY() const { return rows()->property("contentY").toDouble(); }

    // Whether the row holding the item waits in the list's pool of rows to reuse.
    static bool pooled(QQuickItem* item) {
        for (; item; item = item->parentItem())
            if (item->objectName() == QStringLiteral("trackTile")) return item->property("pooled").toBool();
        return false;
    }
    // The tile of the row whose title reads `title`, drawn inside the list's viewport.
    QQuickItem* tileShowing(const QString& title) const {
        for (QQuickItem* text : scene->items(QStringLiteral("rowTitle"))) {
            if (text->property("text").toString() != title || !text->isVisible() || pooled(text)) continue;
            const QRectF box = text->mapRectToItem(rows(), QRectF(0, 0, text->width(), text->height()));
            if (box.top() >= 0 && box.bottom() <= rows()->height()) return text;
        }
        return nullptr;
    }
    QStringList shownTitles() const {
        QStringList titles;
        for (QQuickItem* text : scene->items(QStringLiteral("rowTitle")))
            if (text->isVisible()) titles.append(text->property("text").toString());
        return titles;
    }

    // A secondary click on the row opens its menu; a click on the line of that label chooses it
    // once the menu has faded in where it stands.
    void choose(QQuickItem* row, const QString& label) {
        ASSERT_NE(row, nullptr);
        scene->mousePress(scene->centreOf(row), Qt::RightButton);
        scene->mouseRelease(scene->centreOf(row), Qt::RightButton);
        QQuickItem* line = nullptr;
        ASSERT_TRUE(runUntil([&] {
            QQuickItem* menu = app::FxMenuHost::instance().openMenu();
            if (!menu || menu->property("fade").toDouble() < 1) return false;
            for (QQuickItem* shown : scene->items(QStringLiteral("menuLine")))
                if (shown->property("label").toString() == label && shown->isVisible()) line = shown;
            return line != nullptr;
        }, 5s)) << "no menu line " << label.toStdString();
        ASSERT_TRUE(scene->waitForFrame());
        scene->click(scene->centreOf(line));
        EXPECT_TRUE(runUntil([] { return !app::FxMenuHost::instance().menuOpen(); }, 5s));
    }
    void press(const QString& name) {
        QQuickItem* item = nullptr;
        ASSERT_TRUE(runUntil([&] { return (item = scene->item(name)) && item->isVisible(); }, 10s)) << name.toStdString();
        scene->click(scene->centreOf(item));
    }

    // Scrolls the list to rows 20 on, as a drag of its scroll bar would.
    void scrollDown() {
        const double rowPitch = 48;
        rows()->setProperty("contentY", 20 * rowPitch);
        scene->waitForFrame();
        ASSERT_TRUE(runUntil([&] { return tileShowing(QStringLiteral("Song 22")) != nullptr; }, 5s))
            << shownTitles().join(", ").toStdString();
    }

    kstest::ProgramWorld world;
    QString music;
    std::unique_ptr<QmlScene> scene;
};

TEST_F(TracksPageProgram, aSavedTitleShowsInItsRowAtOnceAndTheListStaysWhereItWas) {
    ASSERT_NO_FATAL_FAILURE(showTracks());
    scrollDown();
    const double scrolled = contentY();
    ASSERT_GT(scrolled, 0);

    choose(tileShowing(QStringLiteral("Song 24")), QStringLiteral("Edit metadata…"));
    QQuickItem* title = nullptr;
    ASSERT_TRUE(runUntil([&] { return (title = scene->item(QStringLiteral("editInput_title"))) != nullptr; }, 10s));
    title->forceActiveFocus();
    QMetaObject::invokeMethod(title, "selectAll");
    for (QChar c : QStringLiteral("Song 24 (live)")) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&scene->window(), &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&scene->window(), &up);
    }
    press(QStringLiteral("editSave"));
    ASSERT_TRUE(runUntil([&] { return scene->property(QStringLiteral("editCancel"), "label").toString() == QStringLiteral("Close"); }, 30s));
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("metadataEditor")) == nullptr; }, 10s));

    EXPECT_TRUE(runUntil([&] { return tileShowing(QStringLiteral("Song 24 (live)")) != nullptr; }, 10s))
        << shownTitles().join(", ").toStdString();
    EXPECT_EQ(tileShowing(QStringLiteral("Song 24")), nullptr);
    EXPECT_DOUBLE_EQ(contentY(), scrolled);
    scene->waitForFrame();
    scene->save(QStringLiteral("tracks_after_edit"));
}

TEST_F(TracksPageProgram, aDeletedFileLeavesTheListWhereItWas) {
    ASSERT_NO_FATAL_FAILURE(showTracks());
    scrollDown();
    const double scrolled = contentY();
    choose(tileShowing(QStringLiteral("Song 23")), QStringLiteral("Delete file…"));
    press(QStringLiteral("deleteConfirm"));
    ASSERT_TRUE(runUntil([&] { return rows()->property("count").toInt() == 41; }, 30s));
    // The count follows the model at once; the rows are laid out anew at the list's next polish.
    EXPECT_TRUE(runUntil([&] {
        return tileShowing(QStringLiteral("Song 22")) && tileShowing(QStringLiteral("Song 24")) && !tileShowing(QStringLiteral("Song 23"));
    }, 5s)) << shownTitles().join(", ").toStdString();
    EXPECT_NEAR(contentY(), scrolled, 1);
    EXPECT_FALSE(QFile::exists(QDir(kstest::albumFolder(music, threeAlbums(), 1)).filePath(QStringLiteral("09 Song 23.flac"))));
}

// "Colors: Grey" greys the rows' format tags as it does the player bar's: with the setting stored
// off before the page is made (as after a restart), and as the setting changes while it shows.
TEST_F(TracksPageProgram, theRowsFormatTagsFollowTheFormatColoursSetting) {
    runTask(settings().setFormatColours(false));
    ASSERT_NO_FATAL_FAILURE(showTracks());
    const QColor grey = app::FxColors::standard().cap(app::CodecFamily::other).fill;
    const auto capFills = [&] {
        QList<QColor> fills;
        for (QQuickItem* badge : scene->items(QStringLiteral("rowFormat")))
            if (badge->isVisible()) {
                QVariant look = badge->property("look");
                if (look.metaType() == QMetaType::fromType<QJSValue>()) look = look.value<QJSValue>().toVariant();
                fills.append(look.toMap().value(QStringLiteral("capFill")).value<QColor>());
            }
        return fills;
    };
    const auto allGrey = [&](bool grey_) {
        const QList<QColor> fills = capFills();
        return !fills.isEmpty() && std::all_of(fills.begin(), fills.end(), [&](const QColor& c) { return (c == grey) == grey_; });
    };
    EXPECT_TRUE(runUntil([&] { return allGrey(true); }, 5s));
    scene->waitForFrame();
    scene->save(QStringLiteral("tracks_format_grey"));
    runTask(settings().setFormatColours(true));
    EXPECT_TRUE(runUntil([&] { return allGrey(false); }, 5s));
    runTask(settings().setFormatColours(false));
    EXPECT_TRUE(runUntil([&] { return allGrey(true); }, 5s));
}

} // namespace tracks_program
} // namespace
