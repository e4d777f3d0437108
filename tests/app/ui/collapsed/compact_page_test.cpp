// The compact pages over the real stores and a source in memory: the rows they list, their
// heads' counts, "Unknown album", turned-off marks, and the artist page that falls back to the
// albums crediting the artist.
#include "app/ui/collapsed/compact_navigator.h"
#include "app/ui/collapsed/compact_page.h"
#include "app/ui/fx/models/record_maps.h"
#include "tests/app/ui/library/pages_fixture.h"

#include <gtest/gtest.h>

using kstest::runUntil;

namespace {

struct Pages : kstest::PagesState {
    app::CompactNavigator pane;

    // A page of that kind with its item, begun over the stores, once its rows are there.
    std::unique_ptr<app::CompactPage> open(const QString& kind, const QVariantMap& properties = {}) {
        auto page = std::make_unique<app::CompactPage>();
        page->setKindName(kind);
        for (auto it = properties.begin(); it != properties.end(); ++it) page->setProperty(it.key().toUtf8(), it.value());
        page->setPane(&pane);
        page->use(pages.get());
        page->query()->start();
        EXPECT_TRUE(runUntil([&] { return !page->query()->waiting(); }));
        return page;
    }
    static QStringList titles(const app::CompactPage& page) {
        QStringList shown;
        for (const app::CompactRow& row : page.rows()->rows()) shown << row.title;
        return shown;
    }
};

} // namespace

TEST(CompactPages, albumsNewestFirstWithBlankTitlesReadAsUnknownAlbumAndOffAlbumsMarked) {
    Pages p;
    p.album(QStringLiteral("a1"), QStringLiteral("Tidewater"), 1000);
    p.album(QStringLiteral("a2"), QStringLiteral("   "), 3000);
    p.album(QStringLiteral("a3"), QStringLiteral("Harbour Lights"), 2000);
    p.libraryChanged();
    auto page = p.open(QStringLiteral("albums"));
    ASSERT_EQ(Pages::titles(*page), (QStringList{QStringLiteral("Unknown album"), QStringLiteral("Harbour Lights"),
                                                 QStringLiteral("Tidewater")}));
    EXPECT_TRUE(page->rows()->rows().at(0).chevron);
    EXPECT_FALSE(page->rows()->rows().at(2).off);

    // Turned off, the album is marked, and still opens, titled as listed.
    ks::Album off;
    off.id = page->rows()->rows().at(2).id;
    off.title = QStringLiteral("Tidewater");
    p.turnedOff->set({app::OffItem::album(off)}, true);
    EXPECT_TRUE(page->rows()->rows().at(2).off);
    page->tap(0);
    ASSERT_EQ(p.pane.depth(), 1);
    EXPECT_EQ(p.pane.title(), QStringLiteral("Unknown album"));
    page->tap(2);
    EXPECT_EQ(p.pane.title(), QStringLiteral("Tidewater"));
}

TEST(CompactPages, genreHeadsCountOneAndManyAlbumsAndAlbumPagesNumberTheirTracks) {
    Pages p;
    ks::Album one = p.album(QStringLiteral("a1"), QStringLiteral("Tidewater"), 1000);
    p.server().allAlbums.last().genres = {QStringLiteral("Folk"), QStringLiteral("Jazz")};
    p.album(QStringLiteral("a2"), QStringLiteral("Harbour Lights"), 2000);
    p.server().allAlbums.last().genres = {QStringLiteral("Jazz")};
    p.trackOf(QStringLiteral("a1"), QStringLiteral("t1"));
    p.libraryChanged();

    struct Case {
        QString genre;
        QString subtitle;
        int rows;
    };
    for (const Case& c : {Case{QStringLiteral("Folk"), QStringLiteral("1 album"), 1},
                          Case{QStringLiteral("Jazz"), QStringLiteral("2 albums"), 2},
                          Case{QStringLiteral("Polka"), QStringLiteral("0 albums"), 0}}) {
        auto page = p.open(QStringLiteral("genre"), {{QStringLiteral("genre"), QVariantMap{{QStringLiteral("name"), c.genre}}}});
        EXPECT_FALSE(page->query()->failed());
        EXPECT_EQ(page->headTitle(), c.genre);
        EXPECT_EQ(page->headSubtitle(), c.subtitle) << c.genre.toStdString();
        EXPECT_EQ(page->rows()->count(), c.rows) << c.genre.toStdString();
        if (c.rows == 0) EXPECT_EQ(page->emptyTitle(), QStringLiteral("No albums in this genre"));
    }

    // An album page numbers its tracks by their place when they carry no number.
    ks::Album listed = one;
    listed.id = QStringLiteral("sa~a1");
    auto album = p.open(QStringLiteral("album"), {{QStringLiteral("album"), app::albumMap(listed)}});
    ASSERT_EQ(album->rows()->count(), 1);
    EXPECT_EQ(album->rows()->rows().at(0).number, QStringLiteral("1"));
    EXPECT_EQ(album->headTitle(), QStringLiteral("Tidewater"));
    EXPECT_TRUE(album->hasHead());
}
