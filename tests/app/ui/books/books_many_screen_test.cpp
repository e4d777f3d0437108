// The books screen at its edges, over a fake source of two libraries ("Music" and "Books"): three
// hundred books, a 90-character right-to-left title, series parts 1, 2.5 and 10 grouped in a
// real window, and the empty state of a library selection without books.
#include "app/ui/books/books_page.h"
#include "app/ui/fx/menus/fx_menu_host.h"

#include "tests/app/ui/library/listings/listing_pages_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQmlContext>
#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

using namespace app;
using kstest::QmlScene;
using kstest::runUntil;

namespace {
namespace books_many {

// The sentence is 69 characters long, so two copies make 138 and the cut leaves 90: one full copy
// and the first 21 characters of the next. The cut falls at the end of a word, so the title has no
// trailing space that could upset an exact comparison.
const QString arabicTitle = QStringLiteral("رحلة طويلة عبر البحار البعيدة والجزر المنسية في زمن الحكايات القديمة ").repeated(2).left(90);

class BooksEdges : public kstest::ListingPagesTest {
protected:
    // The order matters: the menu host is a singleton that outlives the test, so an open menu is
    // closed while its scene still exists. The scene goes before the base fixture because its QML
    // holds a raw pointer to the fixture's pages.
    void TearDown() override {
        FxMenuHost::instance().closeCurrent();
        scene_.reset();
        ListingPagesTest::TearDown();
    }
    // The genre is what makes the album a book here. Both tests add their books before open(), so
    // the first read of the page finds them.
    void add(ks::Album book) {
        book.genres = {QStringLiteral("Audiobook")};
        backend_->allAlbums.append(book);
    }
    // Returns the page that the QML screen made for itself, once its query has stopped waiting. On
    // failure it records the error and returns null, so callers assert the pointer before using
    // it.
    BooksPage* open() {
        scene_ = std::make_unique<QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    BooksScreen { objectName: "screen"; anchors.fill: parent; pages: testPages }
}
)"),
                                            QSize(1100, 760), [this](QQmlEngine& engine) {
                                                engine.rootContext()->setContextProperty(QStringLiteral("testPages"), &pages());
                                            });
        auto* page = qobject_cast<BooksPage*>(scene_->item(QStringLiteral("screen"))->property("page").value<QObject*>());
        if (!page || !runUntil([&] { return !page->query()->waiting(); })) {
            ADD_FAILURE() << "the page showed nothing";
            return nullptr;
        }
        scene_->waitForFrame();
        return page;
    }
    // Visibility in Qt Quick follows the item and its parents, not the viewport: a card scrolled
    // out of sight still counts.
    QList<QQuickItem*> visible(const QString& name) const {
        QList<QQuickItem*> shown;
        for (QQuickItem* item : scene_->items(name))
            if (item->isVisible()) shown << item;
        return shown;
    }

    std::unique_ptr<QmlScene> scene_;
};

TEST_F(BooksEdges, threeHundredBooksAndARightToLeftTitle) {
    for (int i = 0; i < 300; ++i) {
        // Ids run from b000 to b299, with 17 authors and 70 years repeating. Book 299, for
        // example, is by "Author 10" from 1969.
        ks::Album book = album(QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Author %1").arg(i % 17), 1950 + i % 70);
        if (i == 0) {
            book.title = arabicTitle;
            book.sortTitle = arabicTitle;
            book.artistName = QStringLiteral("ليلى حداد");
        }
        add(book);
    }
    BooksPage* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->count(), 300);
    // One card is enough: the test does not depend on how many of the 300 the grid creates at
    // once.
    ASSERT_TRUE(runUntil([&] { return !visible(QStringLiteral("bookCard")).isEmpty(); }));
    scene_->save(QStringLiteral("books_300"));

    // By title the right-to-left one sorts last (its letters come after the Latin ones); scrolled
    // to the end it is drawn whole as plain text, cut with an ellipsis.
    page->setOrder(BookOrder::title);
    // Read with no wait in between, so setOrder has to reorder the list before it returns.
    EXPECT_EQ(page->books().last().title, arabicTitle);
    auto* scroll = qobject_cast<QQuickItem*>(scene_->item(QStringLiteral("booksScroll")));
    ASSERT_NE(scroll, nullptr);
    // The largest scroll offset is the content height less the viewport height: 5000 of content in
    // a 700 high view would give 4300.
    scroll->setProperty("contentY", scroll->property("contentHeight").toDouble() - scroll->height());
    ASSERT_TRUE(runUntil([&] {
        // The text property keeps the full string even when the drawing is elided, so the whole
        // title can be compared.
        for (QQuickItem* title : visible(QStringLiteral("cardTitle")))
            if (title->property("text").toString() == arabicTitle) return true;
        return false;
    }));
    scene_->waitForFrame();
    scene_->save(QStringLiteral("books_right_to_left"));
}

TEST_F(BooksEdges, seriesGroupsInTheWindowAndTheEmptySelection) {
    // Part 10 is listed first and 2.5 third, so neither listing order nor text order, where "10"
    // comes before "2.5", gives the expected result.
    const struct {
        const char* id;
        const char* series;
        std::optional<double> part;
    } books[] = {{"h1-ten", "Harbor Tales", 10}, {"h2-one", " harbor tales ", 1}, {"h3-half", "Harbor Tales", 2.5},
                 {"h4-none", "Harbor Tales", std::nullopt}, {"l1", "The Long Road", 1}, {"l2", "Long Road", 1}, {"n", "", std::nullopt}};
    for (const auto& each : books) {
        ks::Album book = album(QString::fromLatin1(each.id), QStringLiteral("Ada Vale"), 2001);
        book.series = QString::fromLatin1(each.series);
        book.seriesPart = each.part;
        add(book);
    }
    BooksPage* page = open();
    ASSERT_NE(page, nullptr);
    page->setOrder(BookOrder::series);
    // Seven books make four headings: the Harbor Tales spellings join, while "The Long Road" and
    // "Long Road" stay apart though they sort alike.
    ASSERT_TRUE(runUntil([&] { return visible(QStringLiteral("bookGroupHeading")).size() == 4; }));
    QStringList headings;
    for (QQuickItem* heading : visible(QStringLiteral("bookGroupHeading"))) headings << heading->property("text").toString();
    EXPECT_EQ(headings, (QStringList{"Harbor Tales", "The Long Road", "Long Road", "Not in a series"}));
    QStringList harbor;
    for (const QVariant& book : page->groups().first().toMap().value(QStringLiteral("albums")).toList())
        harbor << book.toMap().value(QStringLiteral("id")).toString();
    // The heading is that of the first album the listing gives; the parts in number order.
    ASSERT_EQ(harbor.size(), 4);
    const QStringList parts{"h2-one", "h3-half", "h1-ten", "h4-none"};
    // Ids are matched by their ending, so one that the page gives with a prefix still passes. The
    // size check above keeps the index in range.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(harbor[i].endsWith(parts[i])) << harbor.join(' ').toStdString();
    scene_->waitForFrame();
    scene_->save(QStringLiteral("books_series"));

    // Only the music library picked: no books there.
    for (ks::Album& book : backend_->allAlbums) book.library = ks::Library{QStringLiteral("2"), QStringLiteral("Books")};
    // The filter takes the picked library together with the full list. The books have moved to
    // "Books" by then, so picking "Music" leaves the page empty.
    const QList<ks::Library> libraries = scope_.state->combined().libraries();
    for (const ks::Library& library : libraries)
        if (library.name == QStringLiteral("Music")) scope_.filter->only({library}, libraries);
    ASSERT_TRUE(runUntil([&] { return !visible(QStringLiteral("booksEmpty")).isEmpty(); }));
    // These texts differ from those for a program with no audiobooks at all, since here the
    // selection is what hides them.
    EXPECT_EQ(page->emptyTitle(), QStringLiteral("No audiobooks in the libraries picked"));
    EXPECT_EQ(page->emptyHint(), QStringLiteral("Pick the libraries that hold them in the switcher at the top of the sidebar."));
}

} // namespace books_many
} // namespace
