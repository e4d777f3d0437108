// The books section over the real program: a music folder that the fixtures make, with twelve
// audiobook albums (the "Audiobook" genre) and one music album, is added as the sign-in screen
// adds it and scanned by the real folder source; the library shell over the real store tree
// shows the books, the real bookshelf's books in progress in the continue row and the progress
// on the grid's cards, each order of the sort chip without reading the albums again, and the
// empty state of a library without books.
#include "app/books/bookshelf.h"
#include "app/core/combined/combined_backend.h"
#include "app/start/store_tree.h"
#include "app/ui/books/books_page.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runUntil;

namespace {
namespace books_screen {

std::vector<kstest::FixtureAlbum> bookFolder(int books) {
    std::vector<kstest::FixtureAlbum> albums;
    for (int i = 0; i < books; ++i) {
        kstest::FixtureAlbum album;
        album.artist = i == 0 ? QStringLiteral("فرح الراوي") : QStringLiteral("Author %1").arg(QChar('A' + i % 4));
        album.title = i == 0 ? QStringLiteral("<b>One</b> of many") : QStringLiteral("Book %1").arg(i + 1, 2, 10, QLatin1Char('0'));
        album.year = 2000 + i;
        album.genre = QStringLiteral("Audiobook");
        album.tracks = {QStringLiteral("Chapter 1"), QStringLiteral("Chapter 2")};
        album.seconds = 30;
        album.cover = 0x204060u + unsigned(i) * 0x0a0a00u;
        albums.push_back(album);
    }
    kstest::FixtureAlbum music;
    music.artist = QStringLiteral("Cy Moor");
    music.title = QStringLiteral("Red Harbour");
    music.year = 2016;
    music.genre = QStringLiteral("Rock");
    music.tracks = {QStringLiteral("Far Shore")};
    albums.push_back(music);
    return albums;
}

class BooksScreen : public ::testing::Test {
protected:
    void open(const std::vector<kstest::FixtureAlbum>& albums) {
        const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
        kstest::makeFolderLibrary(music, albums);
        world.addFolder(music);
        scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
        auto* navigator = scene->root()->property("navigator").value<app::ShellNavigator*>();
        ASSERT_NE(navigator, nullptr);
        navigator->select(QStringLiteral("books"));
        ASSERT_TRUE(runUntil([&] { return page() != nullptr && page()->query() && !page()->query()->waiting(); }, 20s));
        settle();
    }
    void TearDown() override {
        app::FxMenuHost::instance().closeCurrent();
        scene.reset();
    }
    QQuickItem* screen() const {
        auto* top = scene->item(QStringLiteral("pageStack"))->property("currentItem").value<QQuickItem*>();
        auto* loader = top ? top->findChild<QQuickItem*>(QStringLiteral("pageScreen")) : nullptr;
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    }
    app::BooksPage* page() const {
        QQuickItem* shown = screen();
        return shown ? qobject_cast<app::BooksPage*>(shown->property("page").value<QObject*>()) : nullptr;
    }
    app::Bookshelf& shelf() const { return *world.stores().reachAs<app::Bookshelf>("Bookshelf"); }
    app::Book bookOf(const QString& title) const {
        const std::optional<ks::Album> album = world.album(title);
        EXPECT_TRUE(album) << title.toStdString();
        return album ? app::Book::ofAlbum(*album, world.tracksOf(*album)) : app::Book{};
    }
    QList<QQuickItem*> visible(const QString& name) const {
        QList<QQuickItem*> shown;
        for (QQuickItem* item : scene->items(name))
            if (item->isVisible()) shown << item;
        return shown;
    }
    QString text(const QString& name) const {
        const QList<QQuickItem*> shown = visible(name);
        return shown.isEmpty() ? QString() : shown.first()->property("text").toString();
    }
    void settle() {
        ASSERT_TRUE(runUntil([&] { return !scene->item(QStringLiteral("pageStack"))->property("busy").toBool(); }));
        scene->waitForFrame();
        scene->waitForFrame();
    }

    kstest::ProgramWorld world;
    std::unique_ptr<QmlScene> scene;
};

TEST_F(BooksScreen, listsTheBookAlbumsAndLeadsWithTheBooksInProgress) {
    ASSERT_NO_FATAL_FAILURE(open(bookFolder(12)));
    app::BooksPage* books = page();
    // Twelve books; the music album is not one.
    EXPECT_EQ(books->count(), 12);
    ASSERT_TRUE(runUntil([&] { return visible(QStringLiteral("bookCard")).size() == 12; }));
    EXPECT_EQ(text(QStringLiteral("allBooksHeading")), QStringLiteral("All books"));
    EXPECT_TRUE(visible(QStringLiteral("continueCard")).isEmpty());
    EXPECT_TRUE(visible(QStringLiteral("bookPercent")).isEmpty());
    // The title that looks like markup is drawn as it stands.
    bool plainMarkup = false;
    for (QQuickItem* title : visible(QStringLiteral("cardTitle")))
        plainMarkup = plainMarkup || (title->property("text").toString() == QStringLiteral("<b>One</b> of many") &&
                                      title->property("textFormat").toInt() == Qt::PlainText);
    EXPECT_TRUE(plainMarkup);

    // One book half-way through its first part, one finished, one shelved and never played.
    const ks::TimePoint now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const app::Book going = bookOf(QStringLiteral("Book 03"));
    shelf().keep(&world.library(), going, app::BookPlace{0, 15s, 1.0, false, now});
    const app::Book finished = bookOf(QStringLiteral("Book 05"));
    shelf().add(&world.library(), finished);
    shelf().setFinished(finished.id, true);
    shelf().add(&world.library(), bookOf(QStringLiteral("Book 07")));

    ASSERT_TRUE(runUntil([&] { return visible(QStringLiteral("continueCard")).size() == 1; }));
    settle();
    EXPECT_EQ(text(QStringLiteral("allBooksHeading")), QStringLiteral("All books (12)"));
    QQuickItem* card = visible(QStringLiteral("continueCard")).first();
    EXPECT_EQ(card->property("title").toString(), QStringLiteral("Book 03"));
    // 15 s into two parts of about 30 s: under a minute left.
    EXPECT_EQ(card->property("subtitle").toString(), going.author + QStringLiteral(" · Under a minute left"));
    QStringList percents;
    for (QQuickItem* badge : visible(QStringLiteral("bookPercent")))
        percents << badge->childItems().first()->property("text").toString();
    percents.sort();
    // The continue card and the grid card of the book in progress, the finished book's card.
    const QString heard = QString::number(int(std::floor(15000.0 / double(std::chrono::duration_cast<std::chrono::milliseconds>(going.length()).count()) * 100))) + "%";
    EXPECT_EQ(percents, (QStringList{"100%", heard, heard}));
    scene->save(QStringLiteral("books_going"));

    // A music album played as a book from its menu is in progress too, though in no grid.
    shelf().keep(&world.library(), bookOf(QStringLiteral("Red Harbour")), app::BookPlace{0, 0s, 1.0, false, now + 1s});
    ASSERT_TRUE(runUntil([&] { return visible(QStringLiteral("continueCard")).size() == 2; }));
    EXPECT_EQ(visible(QStringLiteral("continueCard")).first()->property("title").toString(), QStringLiteral("Red Harbour"));
    EXPECT_EQ(books->count(), 12);

    // A click on the continue card opens the book's album page.
    card = visible(QStringLiteral("continueCard")).last();
    scene->click(scene->centreOf(card));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("albumHero")) != nullptr; }, 20s));
}

TEST_F(BooksScreen, theHomePageContinuesTheBooksInProgressOnly) {
    ASSERT_NO_FATAL_FAILURE(open(bookFolder(3)));
    auto* navigator = scene->root()->property("navigator").value<app::ShellNavigator*>();
    navigator->select(QStringLiteral("home"));
    settle();
    // Nothing in progress: no row.
    EXPECT_EQ(scene->item(QStringLiteral("homeBlock_continue")), nullptr);
    const ks::TimePoint now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    shelf().add(&world.library(), bookOf(QStringLiteral("Book 02")));
    const app::Book finished = bookOf(QStringLiteral("Book 03"));
    shelf().keep(&world.library(), finished, app::BookPlace{1, 5s, 1.0, false, now});
    shelf().setFinished(finished.id, true);
    const app::Book going = bookOf(QStringLiteral("<b>One</b> of many"));
    shelf().keep(&world.library(), going, app::BookPlace{1, 10s, 1.5, false, now});
    ASSERT_TRUE(runUntil([&] { return visible(QStringLiteral("continueCard")).size() == 1; }));
    EXPECT_NE(scene->item(QStringLiteral("homeBlock_continue")), nullptr);
    QQuickItem* card = visible(QStringLiteral("continueCard")).first();
    EXPECT_EQ(card->property("title").toString(), going.title);
    settle();
    scene->save(QStringLiteral("home_continue_listening"));

    // Played to its end elsewhere: the row goes.
    shelf().setFinished(going.id, true);
    EXPECT_TRUE(runUntil([&] { return scene->item(QStringLiteral("homeBlock_continue")) == nullptr; }));
}

// The books in progress from the keyboard, on the books page and on the home page alike: Tab
// reaches their row on its first card with the ring; Right and Left move between the cards, and
// Enter opens the current book's album page as a click does.
TEST_F(BooksScreen, theBooksInProgressAreReachedByTabMovedByArrowsAndOpenedByEnter) {
    ASSERT_NO_FATAL_FAILURE(open(bookFolder(4)));
    const ks::TimePoint now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    shelf().keep(&world.library(), bookOf(QStringLiteral("Book 02")), app::BookPlace{0, 5s, 1.0, false, now});
    shelf().keep(&world.library(), bookOf(QStringLiteral("Book 04")), app::BookPlace{0, 5s, 1.0, false, now + 1s});
    auto* navigator = scene->root()->property("navigator").value<app::ShellNavigator*>();
    struct Place {
        const char* section;
        QString row;
    };
    for (const Place& place : {Place{"books", QStringLiteral("continueRow")}, Place{"home", QStringLiteral("homeContinueCards")}}) {
        SCOPED_TRACE(place.section);
        navigator->select(QString::fromLatin1(place.section));
        ASSERT_NO_FATAL_FAILURE(settle());
        QQuickItem* row = nullptr;
        ASSERT_TRUE(runUntil([&] {
            const QList<QQuickItem*> rows = visible(place.row);
            row = rows.isEmpty() ? nullptr : rows.first();
            return row && row->property("count").toInt() == 2;
        }));
        settle();
        for (int i = 0; i < 80 && !row->hasActiveFocus(); ++i) scene->keyClick(Qt::Key_Tab);
        ASSERT_TRUE(row->hasActiveFocus()) << "Tab never reached the books in progress";
        const auto current = [&] { return row->property("currentIndex").toInt(); };
        EXPECT_EQ(current(), 0);
        scene->waitForFrame();
        bool ring = false;
        for (QQuickItem* each : scene->items(QStringLiteral("currentCardRing")))
            ring = ring || (row->isAncestorOf(each) && each->isVisible());
        EXPECT_TRUE(ring) << "no ring on the current book";
        for (const auto& [key, expected] : {std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_Right, 1},
                                            std::pair{Qt::Key_Left, 0}, std::pair{Qt::Key_End, 1}}) {
            scene->keyClick(key);
            EXPECT_EQ(current(), expected) << "after the key " << key;
        }
        auto* card = row->property("currentItem").value<QQuickItem*>();
        ASSERT_NE(card, nullptr);
        const QString title = card->property("title").toString();
        scene->keyClick(Qt::Key_Return);
        QQuickItem* hero = nullptr;
        ASSERT_TRUE(runUntil([&] { return (hero = scene->item(QStringLiteral("albumHero"))) != nullptr; }, 20s));
        EXPECT_TRUE(runUntil([&] {
            for (QQuickItem* each : hero->findChildren<QQuickItem*>())
                if (each->isVisible() && each->property("text").toString() == title) return true;
            return false;
        })) << "the album page is not the book's: " << title.toStdString();
    }
}

TEST_F(BooksScreen, theSortChipChangesTheOrderWithoutReadingTheAlbumsAgain) {
    ASSERT_NO_FATAL_FAILURE(open(bookFolder(6)));
    app::BooksPage* books = page();
    const int loads = books->loads();
    EXPECT_EQ(books->orderLabel(), QStringLiteral("Author"));
    EXPECT_EQ(books->books().first().artistName, QStringLiteral("Author A"));

    // The menu lists the five orders, the current one checked; choosing one makes it current.
    scene->click(scene->centreOf(scene->item(QStringLiteral("bookOrder"))));
    const QList<app::FxMenuEntry> entries = books->orderEntries();
    QStringList labels;
    for (const app::FxMenuEntry& entry : entries) labels << entry.label + (entry.checked ? "*" : "");
    EXPECT_EQ(labels, (QStringList{"Author*", "Title", "Series", "Narrator", "Recently added"}));
    for (const app::FxMenuEntry& entry : entries) {
        entry.onTap();
        EXPECT_EQ(books->orderLabel(), entry.label);
        settle();
        if (entry.label == QStringLiteral("Series") || entry.label == QStringLiteral("Narrator")) {
            // No book has a series or a narrator: one group under the order's own heading, no "All books".
            ASSERT_EQ(books->groups().size(), 1);
            EXPECT_EQ(books->groups().first().toMap().value(QStringLiteral("heading")).toString(),
                      entry.label == QStringLiteral("Series") ? QStringLiteral("Not in a series") : QStringLiteral("No narrator listed"));
            EXPECT_TRUE(runUntil([&] { return visible(QStringLiteral("bookGroupHeading")).size() == 1; }));
            EXPECT_TRUE(visible(QStringLiteral("allBooksHeading")).isEmpty());
        } else {
            if (entry.label == QStringLiteral("Title")) EXPECT_EQ(books->books().first().title, QStringLiteral("<b>One</b> of many"));
            EXPECT_TRUE(books->groups().isEmpty());
            EXPECT_TRUE(runUntil([&] { return visible(QStringLiteral("bookCard")).size() == 6; }));
        }
    }
    EXPECT_EQ(books->loads(), loads);
}

TEST_F(BooksScreen, aLibraryWithoutBooksSaysWhereTheyComeFrom) {
    std::vector<kstest::FixtureAlbum> onlyMusic = bookFolder(0);
    ASSERT_NO_FATAL_FAILURE(open(onlyMusic));
    ASSERT_TRUE(runUntil([&] { return !visible(QStringLiteral("booksEmpty")).isEmpty(); }));
    EXPECT_EQ(page()->emptyTitle(), QStringLiteral("No audiobooks yet"));
    EXPECT_EQ(page()->emptyHint(),
              QStringLiteral("Mark a library as audiobooks in Settings › Sources, or play any album as one from its menu."));
    scene->save(QStringLiteral("books_empty"));
}

} // namespace books_screen
} // namespace
