// The bookshelf face of the queue card over the real program: audiobook albums of a folder that
// the fixtures make, scanned by the real folder source, put on the real shelf and played by the
// real player (with no sound output). The panel lists the books on the shelf and the finished
// ones, moves a dragged book on the shelf for good, marks a book finished from its menu, plays a
// chapter on a double click, and says when the shelf is empty. Double clicks are counted on an
// injected clock.
#include "app/books/bookshelf.h"
#include "app/core/combined/combined_backend.h"
#include "app/start/store_tree.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/state/preferences.h"
#include "app/ui/books/bookshelf_list_model.h"
#include "app/ui/books/double_click_gate.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "tests/support/fake_clock.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QTest>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {
namespace bookshelf_list {

std::vector<kstest::FixtureAlbum> shelfBooks() {
    std::vector<kstest::FixtureAlbum> albums;
    const QStringList titles{QStringLiteral("First Light"), QStringLiteral("Second Wind"), QStringLiteral("Third Shore"),
                             QStringLiteral("Fourth Gate")};
    for (int i = 0; i < titles.size(); ++i) {
        kstest::FixtureAlbum album;
        album.artist = QStringLiteral("Ines Maro");
        album.title = titles[i];
        album.year = 2020 + i;
        album.genre = QStringLiteral("Audiobook");
        album.tracks = {QStringLiteral("<b>One</b>"), QStringLiteral("Two")};
        album.seconds = 20;
        albums.push_back(album);
    }
    return albums;
}

TEST(DoubleClickGate, twoClicksUnder350MsApartAreOneDoubleClick) {
    kstest::FakeClock clock;
    const struct {
        QList<qint64> gapsMs; // before each click after the first
        int doubles;
    } cases[] = {
        {{349}, 1},
        {{350}, 0},
        {{100, 100}, 1},      // a third quick click starts a new pair
        {{100, 100, 100}, 2},
        {{400, 200}, 1},      // a slow first pair, then a quick one
    };
    for (const auto& each : cases) {
        app::DoubleClickGate gate;
        gate.setClock(clock);
        int doubles = gate.click() ? 1 : 0;
        for (qint64 gap : each.gapsMs) {
            clock.advance(gap);
            doubles += gate.click() ? 1 : 0;
        }
        EXPECT_EQ(doubles, each.doubles) << each.gapsMs.size() << " gaps from " << each.gapsMs.first();
        clock.advance(1000);
    }
}

class BookshelfPanel : public ::testing::Test {
protected:
    void SetUp() override {
        music = QDir(world.root()).filePath(QStringLiteral("Music"));
        kstest::makeFolderLibrary(music, shelfBooks());
        world.addFolder(music);
    }
    void TearDown() override {
        app::FxMenuHost::instance().closeCurrent();
        scene.reset();
    }
    app::Book bookOf(const QString& title) const {
        const std::optional<ks::Album> album = world.album(title);
        EXPECT_TRUE(album) << title.toStdString();
        return album ? app::Book::ofAlbum(*album, world.tracksOf(*album)) : app::Book{};
    }
    // The panel in a window, over the program's stores unless `ownShelf` is given.
    app::BookshelfListModel& show(app::Bookshelf* ownShelf = nullptr, bool compact = false, QSize size = QSize(420, 760)) {
        scene = world.show(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.panel
    BookshelfList { objectName: "panel"; anchors.fill: parent; compact: %1; %2 }
}
)").arg(compact ? "true" : "false", ownShelf ? "storeTree: null" : ""),
                           size);
        auto* model = scene->item(QStringLiteral("panel"))->property("model").value<app::BookshelfListModel*>();
        if (ownShelf) model->use(ownShelf, &world.player(), &world.state());
        return *model;
    }
    QList<QQuickItem*> visible(const QString& name) const {
        QList<QQuickItem*> shown;
        for (QQuickItem* item : scene->items(name))
            if (item->isVisible()) shown << item;
        return shown;
    }
    QStringList titlesOf(const QList<app::ShelfBook>& entries) const {
        QStringList titles;
        for (const app::ShelfBook& entry : entries) titles << entry.book.title;
        return titles;
    }
    ks::TimePoint now() const { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

    kstest::ProgramWorld world;
    QString music;
    std::unique_ptr<QmlScene> scene;
};

TEST_F(BookshelfPanel, listsTheShelfAndTheFinishedBooksAndMarksOneFinished) {
    app::Bookshelf& shelf = *world.stores().reachAs<app::Bookshelf>("Bookshelf");
    app::BookshelfListModel& model = show();
    ASSERT_TRUE(runUntil([&] { return !visible(QStringLiteral("bookshelfEmpty")).isEmpty(); }));
    scene->save(QStringLiteral("bookshelf_empty"));

    shelf.keep(&world.library(), bookOf(QStringLiteral("First Light")), app::BookPlace{1, 5s, 1.0, false, now()});
    shelf.add(&world.library(), bookOf(QStringLiteral("Second Wind")));
    const app::Book third = bookOf(QStringLiteral("Third Shore"));
    shelf.add(&world.library(), third);
    shelf.setFinished(third.id, true);
    ASSERT_TRUE(runUntil([&] { return visible(QStringLiteral("shelfBook")).size() == 3; }));
    scene->waitForFrame();
    EXPECT_FALSE(model.empty());
    EXPECT_EQ(visible(QStringLiteral("bookshelfOthersHeading")).first()->property("text").toString(), QStringLiteral("ON THE SHELF"));
    EXPECT_EQ(titlesOf(model.otherBooks()), (QStringList{"First Light", "Second Wind"}));
    EXPECT_EQ(titlesOf(model.finishedBooks()), (QStringList{"Third Shore"}));
    QStringList statuses;
    for (QQuickItem* status : visible(QStringLiteral("shelfBookStatus"))) statuses << status->property("text").toString();
    // 25 s of 40 heard; never played; finished.
    EXPECT_EQ(statuses, (QStringList{"Under a minute left", "Not started", "Finished"}));
    EXPECT_EQ(visible(QStringLiteral("shelfBookBar")).size(), 1);
    scene->save(QStringLiteral("bookshelf_normal"));

    // The menu of a book under way; "Mark as finished" moves it to the finished books.
    const QList<app::FxMenuEntry> entries = model.bookEntries(model.otherBooks().first().book.id, std::nullopt);
    QStringList labels;
    for (const app::FxMenuEntry& entry : entries) labels << (entry.divider ? QStringLiteral("-") : entry.label);
    EXPECT_EQ(labels, (QStringList{"Play", "Play from the start", "-", "Mark as finished", "-", "Remove from bookshelf"}));
    for (const app::FxMenuEntry& entry : entries)
        if (entry.label == QStringLiteral("Mark as finished")) entry.onTap();
    ASSERT_TRUE(runUntil([&] { return model.finishedBooks().size() == 2; }));
    EXPECT_EQ(titlesOf(model.otherBooks()), (QStringList{"Second Wind"}));
    // A finished book plays again; a book never played has nothing to play from the start.
    QStringList finishedLabels;
    for (const app::FxMenuEntry& entry : model.bookEntries(third.id, std::nullopt)) finishedLabels << entry.label;
    EXPECT_TRUE(finishedLabels.contains(QStringLiteral("Play again")));
    EXPECT_TRUE(finishedLabels.contains(QStringLiteral("Mark as not finished")));
    QStringList freshLabels;
    for (const app::FxMenuEntry& entry : model.bookEntries(model.otherBooks().first().book.id, std::nullopt)) freshLabels << entry.label;
    EXPECT_FALSE(freshLabels.contains(QStringLiteral("Play from the start")));

    show(nullptr, true);
    ASSERT_TRUE(runUntil([&] { return visible(QStringLiteral("shelfBook")).size() == 3; }));
    scene->waitForFrame();
    scene->save(QStringLiteral("bookshelf_compact"));
}

TEST_F(BookshelfPanel, aDraggedBookMovesOnTheShelfForGood) {
    const QString file = QDir(world.root()).filePath(QStringLiteral("shelf-prefs.json"));
    auto preferences = std::make_unique<app::Preferences>(file);
    auto shelf = std::make_unique<app::Bookshelf>(preferences.get());
    for (const QString& title : {QStringLiteral("First Light"), QStringLiteral("Second Wind"), QStringLiteral("Third Shore")})
        shelf->add(&world.library(), bookOf(title));
    app::BookshelfListModel& model = show(shelf.get());
    ASSERT_TRUE(runUntil([&] { return visible(QStringLiteral("shelfBook")).size() == 3; }));
    scene->waitForFrame();

    // The first row dragged two rows down, by the pointer.
    QQuickItem* first = visible(QStringLiteral("shelfBook")).first();
    const QPoint from = scene->centreOf(first).toPoint();
    const QPoint to = from + QPoint(0, int(first->height() * 2));
    QTest::mousePress(&scene->window(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(&scene->window(), from + (to - from) * step / 10);
    QTest::mouseRelease(&scene->window(), Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(runUntil([&] { return titlesOf(model.otherBooks()).first() == QStringLiteral("Second Wind"); }));
    EXPECT_EQ(titlesOf(model.otherBooks()), (QStringList{"Second Wind", "Third Shore", "First Light"}));

    // Moved to the end of the shelf: after a restart of the shelf too.
    runTask(shelf->saveNow());
    model.use(nullptr, nullptr, nullptr);
    shelf.reset();
    preferences = std::make_unique<app::Preferences>(file);
    app::Bookshelf again(preferences.get());
    EXPECT_EQ(titlesOf(again.books()), (QStringList{"Second Wind", "Third Shore", "First Light"}));
}

TEST_F(BookshelfPanel, aBookHeldAtTheListsEdgeScrollsTheListAndLandsWhereItIsDropped) {
    const QString file = QDir(world.root()).filePath(QStringLiteral("shelf-prefs.json"));
    app::Preferences preferences(file);
    app::Bookshelf shelf(&preferences);
    for (const QString& title : {QStringLiteral("First Light"), QStringLiteral("Second Wind"), QStringLiteral("Third Shore"),
                                 QStringLiteral("Fourth Gate")})
        shelf.add(&world.library(), bookOf(title));
    app::BookshelfListModel& model = show(&shelf, false, QSize(420, 220));
    ASSERT_TRUE(runUntil([&] { return visible(QStringLiteral("shelfBook")).size() == 4; }));
    scene->waitForFrame();
    QQuickItem* list = scene->item(QStringLiteral("bookshelfScroll"));
    const double most = list->property("contentHeight").toDouble() - list->height();
    ASSERT_GT(most, 60);

    // The first row dragged to the bottom edge and held there: the list scrolls to its end.
    const QPoint from = scene->centreOf(visible(QStringLiteral("shelfBook")).first()).toPoint();
    const QPoint to(from.x(), 220 - 8);
    QTest::mousePress(&scene->window(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(&scene->window(), from + (to - from) * step / 10);
    ASSERT_TRUE(runUntil([&] { return list->property("contentY").toDouble() >= most - 0.5; }));
    QTest::mouseRelease(&scene->window(), Qt::LeftButton, Qt::NoModifier, to);
    // Without the scroll it would have landed third; carried along, it lands last.
    ASSERT_TRUE(runUntil([&] { return titlesOf(model.otherBooks()).last() == QStringLiteral("First Light"); }));
    EXPECT_EQ(titlesOf(model.otherBooks()), (QStringList{"Second Wind", "Third Shore", "Fourth Gate", "First Light"}));
    // Away from the edges nothing scrolls.
    EXPECT_EQ(model.edgeScroll(110, 220), 0);
    EXPECT_LT(model.edgeScroll(0, 220), model.edgeScroll(30, 220));
    EXPECT_EQ(model.edgeScroll(220, 220), 12);
    model.use(nullptr, nullptr, nullptr);
}

TEST_F(BookshelfPanel, aDoubleClickOnAChapterPlaysItFromItsStart) {
    app::BookshelfListModel& model = show();
    const app::Book book = bookOf(QStringLiteral("Fourth Gate"));
    app::BookPlayer* books = world.player().books();
    ASSERT_NE(books, nullptr);
    ASSERT_TRUE(runTask(books->playBook(&world.library(), book, app::BookPlace{0, 2s, 1.0, false, std::nullopt}), 20s));
    ASSERT_TRUE(runUntil([&] { return model.hasPlaying() && visible(QStringLiteral("shelfChapter")).size() == 2; }, 20s));
    scene->waitForFrame();
    // The chapter titled like markup reads as it stands.
    const QList<QQuickItem*> titles = visible(QStringLiteral("shelfChapterTitle"));
    EXPECT_EQ(titles.first()->property("text").toString(), QStringLiteral("<b>One</b>"));
    EXPECT_EQ(titles.first()->property("textFormat").toInt(), int(Qt::PlainText));
    scene->save(QStringLiteral("bookshelf_playing"));

    QQuickItem* second = visible(QStringLiteral("shelfChapter")).last();
    // One click does nothing.
    scene->click(scene->centreOf(second));
    (void)runUntil([] { return false; }, 400ms);
    EXPECT_EQ(books->bookFile(), std::optional<int>(0));
    // Two play the chapter from its start.
    scene->click(scene->centreOf(second));
    scene->click(scene->centreOf(second));
    ASSERT_TRUE(runUntil([&] { return books->bookFile() == std::optional<int>(1); }, 20s));
    EXPECT_LT(books->bookElapsed() - book.before(1), 3s);
    runTask(world.player().pause(), 10s);
}

} // namespace bookshelf_list
} // namespace
