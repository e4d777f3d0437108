// The album page in a real window over a real player, combined library and stores, opened on a
// real navigator: what its hero and list show for albums of two discs, of works and for an
// audiobook, sorting, "More by", selecting and revealing a track, following an edit to another
// album, a failed read, and the rules behind its details, cards and edits; over a real folder
// source, what a double click on a row plays and where the artist line leads.
#include "app/ui/library/album/album_screen_model.h"
#include "app/core/combined/combined_artist_lists.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/library_pages.h"
#include "app/start/store_tree.h"
#include "app/ui/launch/screen_components.h"
#include "app/ui/shell/frame/library_shell_model.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include "app/backends/local/local_backend.h"
#include "app/ui/now_playing/queue/playing_from.h"
#include "tests/app/ui/library/library_fixture.h"
#include "tests/app/ui/library/menu_labels.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/qml_scene.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QTest>
#include "tests/support/app_qml_plugin.h"

using namespace app;
using kstest::QmlScene;

namespace {

// The properties start out empty because open() fills them in from C++ once the scene is loaded,
// so the page has to cope with a moment without pages or an album.
const QString albumScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 1100; height: 760
    color: Fx.panel
    property LibraryPages pages: null
    property var navigator: null
    property var album: ({})
    property string select: ""
    AlbumScreen {
        objectName: "albumScreen"
        anchors.fill: parent
        album: root.album
        select: root.select
        navigator: root.navigator
        pages: root.pages
    }
}
)");

const QString shellScene = QStringLiteral(R"(
import QtQuick
import Kestrand
LibraryShell {}
)");

// A click as the window gets it from the pointer.
void click(QmlScene& scene, QPointF at) {
    // The move comes before the press so that items which react to hovering already have the
    // pointer over them.
    QTest::mouseMove(&scene.window(), at.toPoint());
    QTest::mouseClick(&scene.window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
}

// Editors that answer the album edit with the fields a test queued.
class ScriptedEditors : public UnavailableEditors {
public:
    using UnavailableEditors::UnavailableEditors;
    // Without a value the editor answers as if the user had cancelled it.
    std::optional<ks::MetadataValues> answer;
    QStringList asked;
    // Answers without showing a dialog and writes the call down as one text, such as "Artist r1 ·
    // Northern Lights | album | 1 targets | 2 tracks", so that a test can compare everything the
    // page asked for at once.
    QCoro::Task<std::optional<ks::MetadataValues>> showEditMetadata(QString heading, ks::ItemKind kind,
                                                                    QList<EditTarget> targets,
                                                                    QList<EditTarget> tracks) override {
        asked << QStringLiteral("%1 | %2 | %3 targets | %4 tracks")
                     .arg(heading, toString(kind)).arg(targets.size()).arg(tracks.size());
        co_return answer;
    }
};

// Puts the album page on top of the library fixture: tests file albums and tracks in source_, then
// open() draws the page and waits for its read, and page_ gives access to the model behind it.
// What is filed after open() is seen by the page when it reads again.
class AlbumScreenTest : public kstest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The artist lists the app installs on the combined library ("More by" reads them).
        CombinedArtistLists::install(*combined_, nullptr, nullptr, nullptr, nullptr);
        // The editors are set in the context before the pages are made from it.
        context_.menu.editors = &editors_;
        context_.books = nullptr;
        navigator_.start(NavSection::albums);
        pages_ = std::make_unique<LibraryPages>(context_, &navigator_);
    }
    void TearDown() override {
        // The scene goes first, because its page uses the navigator, the pages and the library
        // that are taken down after it. From here on page_ points to nothing.
        scene_.reset();
        LibraryTest::TearDown();
    }

    // An album of the folder source ("f~<raw>") by artist r1, and its tracks as the source keeps them.
    ks::Album addAlbum(const QString& raw, const QString& title, std::optional<qint64> year = 2019) {
        ks::Album kept;
        kept.id = raw;
        kept.title = title;
        kept.artistName = QStringLiteral("Artist r1");
        kept.artistId = QStringLiteral("r1");
        kept.year = year;
        kept.genres = {QStringLiteral("Chamber")};
        kept.library = ks::Library{QStringLiteral("L1"), QStringLiteral("Music")};
        source_.allAlbums.append(kept);
        // The source keeps raw ids and the combined library hands out tagged ones: for "a1" the
        // source holds "a1" by "r1", and the caller gets "f~a1" by "f~r1". The two are separate
        // copies, so a field set later in source_ is missing from the returned album.
        ks::Album shown = kept;
        shown.id = CombinedBackend::tag(folderTag, raw);
        shown.artistId = CombinedBackend::tag(folderTag, QStringLiteral("r1"));
        shown.library.id = QStringLiteral("f~L1");
        return shown;
    }
    ks::Track addTrack(const QString& raw, const QString& album, const QString& title, qint64 disc, qint64 index,
                       int seconds = 20) {
        ks::Track made = track(raw, album, QStringLiteral("r1"), seconds);
        made.title = title;
        made.discNumber = disc;
        made.index = index;
        // The disc, number and title are set before this copy so that both forms have them. The
        // copy then gets the raw ids back, since the source looks its tracks up by those, while
        // the caller gets the track as the combined library shows it.
        ks::Track kept = made;
        kept.id = raw;
        kept.albumId = album;
        kept.artistId = QStringLiteral("r1");
        kept.library.id = QStringLiteral("L1");
        source_.allTracks.append(kept);
        return made;
    }

    // Can be called again in the same test: the new scene replaces the old one and page_ then
    // points into the new one. An ASSERT that fails in here leaves this helper, not the test that
    // called it.
    void open(const ks::Album& album, const QString& select = {}) {
        scene_ = std::make_unique<QmlScene>(albumScene, QSize(1100, 760));
        scene_->root()->setProperty("navigator", QVariant::fromValue(static_cast<QObject*>(&navigator_)));
        scene_->root()->setProperty("select", select);
        scene_->root()->setProperty("album", albumMap(album));
        // The pages go in last, so the album and the track to select are already in place when the
        // page gets a library to read from.
        scene_->root()->setProperty("pages", QVariant::fromValue(pages_.get()));
        page_ = qobject_cast<AlbumScreenModel*>(scene_->item(QStringLiteral("albumScreen"))->findChild<QObject*>(QStringLiteral("albumPage")));
        ASSERT_TRUE(page_);
        // Waits for the end of the read, whichever way it ends, so that a test of a failing read
        // can open its page in the same way.
        ASSERT_TRUE(kstest::runUntil([&] { return page_->tracksState() != QStringLiteral("loading"); }));
        scene_->waitForFrame();
    }
    // Disc and work headings in one sorted list: it tells which headings are drawn, not in what
    // order they stand. Hidden ones are left out, because an item can exist without being shown.
    QStringList headings() {
        QStringList texts;
        for (const char* name : {"discHeading", "workHeading"})
            for (QQuickItem* heading : scene_->items(QString::fromLatin1(name)))
                if (heading->isVisible()) texts << heading->property("text").toString();
        texts.sort();
        return texts;
    }
    // The item of that name that is drawn, if any (the hero makes some controls twice).
    QQuickItem* shownItem(const char* name) {
        for (QQuickItem* item : scene_->items(QString::fromLatin1(name)))
            if (item->isVisible()) return item;
        return nullptr;
    }
    bool shown(const char* name) { return shownItem(name) != nullptr; }
    // A missing key gives an empty text, the same as a blank value; a test that has to tell them
    // apart asks details() itself.
    QString detail(const char* key) { return page_->details().value(QString::fromLatin1(key)).toString(); }

    ScriptedEditors editors_{[this](const QString& text) { toasts_ << text; }};
    // Declared before the pages, which keep a pointer to it, so it is destroyed after them.
    ShellNavigator navigator_;
    std::unique_ptr<LibraryPages> pages_;
    StoreTree tree_; // for a shell
    std::unique_ptr<QmlScene> scene_;
    // Belongs to the scene and is valid until the scene is replaced or reset.
    AlbumScreenModel* page_ = nullptr;
};

TEST_F(AlbumScreenTest, anAlbumOfTwoDiscsShowsADiscHeadingAboveEachAndItsDetails) {
    const ks::Album album = addAlbum(QStringLiteral("a1"), QStringLiteral("Northern Lights"));
    const QStringList titles = {"Aurora", "Polar Night", "Ice Road", "Meltwater", "Long Day", "Midsummer"};
    // The numbers start again on the second disc: rows 0 to 2 are disc 1 with numbers 1 to 3, rows
    // 3 to 5 are disc 2 with i - 2, again 1 to 3. Six tracks of 95 seconds make 570 seconds, 9.5
    // minutes, which the hero cuts down to "9min".
    for (int i = 0; i < titles.size(); ++i)
        addTrack(QStringLiteral("t%1").arg(i + 1), QStringLiteral("a1"), titles[i], i < 3 ? 1 : 2, i < 3 ? i + 1 : i - 2, 95);
    open(album);
    EXPECT_EQ(page_->tracksState(), QStringLiteral("ready"));
    EXPECT_EQ(headings(), (QStringList{"Disc 1", "Disc 2"}));
    EXPECT_EQ(page_->kindLabel(), QStringLiteral("Album"));
    EXPECT_EQ(detail("count"), QStringLiteral("6"));
    // The word brings its own spaces and comma, because the hero puts count, word and length
    // together as they are.
    EXPECT_EQ(detail("countWord"), QStringLiteral(" tracks, "));
    EXPECT_EQ(detail("length"), QStringLiteral("9min"));
    EXPECT_EQ(detail("year"), QStringLiteral("2019"));
    EXPECT_EQ(page_->released(), QStringLiteral("Released 2019"));
    EXPECT_EQ(page_->libraryTag(), QStringLiteral("Music")); // two libraries: the album's is named
    EXPECT_TRUE(shown("albumTrackHeader"));
    EXPECT_TRUE(page_->actionsEnabled());
    // Rows show their track numbers on each disc.
    EXPECT_EQ(page_->trackList()->tileAt(3).number, 1);
    scene_->save(QStringLiteral("album_two_discs"));

    // Play from the fifth row plays the album in its order from there.
    page_->trackList()->play(page_->trackList()->rowCount() - 2);
    // Rows are tracks without the headings, so the row is 6 - 2 = 4, which is t5. All six tracks
    // are queued, with the four before it in front of the current one.
    ASSERT_TRUE(kstest::runUntil([&] { return queueIds().size() == 6 && currentId() == QStringLiteral("t5"); }));
    EXPECT_TRUE(playsFrom(4));
}

TEST_F(AlbumScreenTest, anAlbumOfWorksShowsTheirHeadingsAndTheTitlesWithinThem) {
    const ks::Album album = addAlbum(QStringLiteral("a2"), QStringLiteral("Concertos and Sonatas"));
    // The text before the colon names the work and the rest is the part. "Encore" has no colon and
    // so belongs to no work.
    const QStringList titles = {"Concerto in D: I. Allegro", "Concerto in D: II. Largo", "Concerto in D: III. Presto",
                                "Sonata in G: I. Grave", "Sonata in G: II. Fuga", "Encore"};
    for (int i = 0; i < titles.size(); ++i) addTrack(QStringLiteral("w%1").arg(i + 1), QStringLiteral("a2"), titles[i], 1, i + 1, 200);
    open(album);
    EXPECT_EQ(headings(), (QStringList{"Concerto in D", "Sonata in G"}));
    EXPECT_EQ(page_->trackList()->tileAt(0).title, QStringLiteral("I. Allegro"));
    // A track outside the works gets no shortened title for its row.
    EXPECT_FALSE(page_->trackList()->tileAt(5).title.has_value());
    scene_->save(QStringLiteral("album_works"));

    // A sort by a column makes the list flat and numbers the rows by position; no column brings
    // the headings back and is kept for the next album page.
    page_->setSort({{QStringLiteral("column"), QStringLiteral("title")}, {QStringLiteral("ascending"), true}});
    scene_->waitForFrame();
    EXPECT_TRUE(headings().isEmpty());
    // With the headings gone a row needs the name of its work again, so the full title counts
    // here.
    EXPECT_EQ(page_->trackList()->tileAt(0).track.title, QStringLiteral("Concerto in D: I. Allegro"));
    // By title the last row is "Sonata in G: II. Fuga", which is track 5 of the album. The 6 shows
    // that the rows are numbered by position and not by track number.
    EXPECT_EQ(page_->trackList()->tileAt(5).number, 6);
    // The second argument is the sort to fall back on, so a title column here must come from the
    // stored choice.
    EXPECT_EQ(settings_.trackSortFor(QStringLiteral("album"), TrackSort{}).column, TrackColumn::title);
    page_->setSort({{QStringLiteral("column"), QString()}, {QStringLiteral("ascending"), true}});
    scene_->waitForFrame();
    EXPECT_EQ(headings().size(), 2);
}

TEST_F(AlbumScreenTest, anAudiobookAlbumIsFlatWithoutShuffleOrRadioAndPlaysAsABook) {
    // Set before the page opens, with the tagged library id, because this is what makes the album
    // an audiobook.
    bookLibraries_ = {QStringLiteral("f~L1")};
    ks::Album album = addAlbum(QStringLiteral("b1"), QStringLiteral("The Long Book"), 2021);
    // Set on the source's copy alone, after the returned album was made. The "Narrated by" line
    // expected below therefore has to come from the source, not from the album the page is opened
    // with.
    source_.allAlbums.last().narrator = QStringLiteral("Ann Reader");
    // Two parts on each disc, numbered 1 to 4 through both, so there would be disc headings if
    // this were a music album.
    for (int i = 0; i < 4; ++i)
        addTrack(QStringLiteral("p%1").arg(i + 1), QStringLiteral("b1"), QStringLiteral("Chapter %1").arg(i + 1), i < 2 ? 1 : 2, i + 1, 600);
    open(album);
    EXPECT_EQ(page_->kindLabel(), QStringLiteral("Audiobook"));
    EXPECT_TRUE(page_->book());
    EXPECT_TRUE(headings().isEmpty()); // discs, but an audiobook lists its parts flat
    EXPECT_FALSE(page_->playTarget()->hasRadio());
    EXPECT_EQ(page_->menuActions(), (QStringList{"addToPlaylist"}));
    const QStringList menu = kstest::menuLabels(page_->playTarget()->menuEntries(page_->menuActions()));
    // An album that already plays as a book does not offer to be played as one.
    EXPECT_FALSE(menu.contains(QStringLiteral("Play as audiobook")));
    EXPECT_FALSE(shown("actionShuffle"));
    ASSERT_TRUE(shown("shelfButton"));
    EXPECT_EQ(shownItem("shelfButton")->property("tooltip").toString(), QStringLiteral("Add to bookshelf"));
    EXPECT_EQ(detail("bookLine"), QStringLiteral("Narrated by Ann Reader"));
    scene_->save(QStringLiteral("album_audiobook"));

    page_->toggleShelf();
    // The book is stored under the tagged id. The button is waited for separately, since it
    // changes after the store does.
    ASSERT_TRUE(kstest::runUntil([&] { return shelf_.find(album.id).has_value(); }));
    ASSERT_TRUE(kstest::runUntil([&] { return shownItem("shelfButton")->property("tooltip").toString() == QStringLiteral("Remove from bookshelf"); }));
}

TEST_F(AlbumScreenTest, moreByTheArtistShowsItsOtherAlbumsNewestFirstAndACardOpensItsPage) {
    // The source holds four albums by this artist and three cards are expected: the page leaves
    // out its own album.
    const ks::Album album = addAlbum(QStringLiteral("a1"), QStringLiteral("Northern Lights"), 2019);
    addTrack(QStringLiteral("t1"), QStringLiteral("a1"), QStringLiteral("Aurora"), 1, 1);
    addAlbum(QStringLiteral("a3"), QStringLiteral("Older Songs"), 2001);
    addAlbum(QStringLiteral("a4"), QStringLiteral("Newer Songs"), 2023);
    addAlbum(QStringLiteral("a5"), QStringLiteral("Undated"), std::nullopt);
    open(album);
    // The cards are waited for, not the list in the model, since their items are made after the
    // list is filled. The message gives both counts to tell which of the two stayed behind.
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->items(QStringLiteral("moreByCard")).size() == 3; }))
        << scene_->items(QStringLiteral("moreByCard")).size() << " cards for " << page_->moreAlbums().size() << " albums";
    QStringList titles;
    for (const QVariant& shown : page_->moreAlbums()) titles << shown.toMap().value(QStringLiteral("title")).toString();
    // Newest first by year, 2023 before 2001; an album without a year comes after all that have
    // one.
    EXPECT_EQ(titles, (QStringList{"Newer Songs", "Older Songs", "Undated"}));
    scene_->save(QStringLiteral("album_more_by"));

    const int depth = navigator_.depth();
    QQuickItem* card = scene_->items(QStringLiteral("moreByCard")).first();
    QQuickItem* view = scene_->item(QStringLiteral("albumList"));
    // The cards stand below the tracks, so the view is moved to its end before the position of the
    // card is worked out.
    view->setProperty("contentY", view->property("contentHeight").toDouble());
    scene_->waitForFrame();
    // Half the width is used in both directions, which lands in the upper part of a card that is
    // taller than it is wide.
    scene_->click(scene_->pointOf(card, QPointF(card->width() / 2, card->width() / 2)));
    ASSERT_EQ(navigator_.depth(), depth + 1);
    EXPECT_EQ(navigator_.top().value(QStringLiteral("type")).toString(), QStringLiteral("AlbumScreen"));
    EXPECT_EQ(navigator_.top().value(QStringLiteral("title")).toString(), QStringLiteral("Newer Songs"));
}

TEST_F(AlbumScreenTest, inTheShellAnAlbumOpensOnItsPageAndAMoreByCardOpensTheNextOne) {
    const ks::Album album = addAlbum(QStringLiteral("a1"), QStringLiteral("Northern Lights"), 2019);
    for (int i = 1; i <= 3; ++i) addTrack(QStringLiteral("t%1").arg(i), QStringLiteral("a1"), QStringLiteral("Song %1").arg(i), 1, i);
    addAlbum(QStringLiteral("a4"), QStringLiteral("Newer Songs"), 2023);
    addTrack(QStringLiteral("n1"), QStringLiteral("a4"), QStringLiteral("Sunrise"), 1, 1);
    // Given to the tree before the scene is made, so that the shell and this test work on the same
    // settings.
    tree_.give(QStringLiteral("AppSettings"), &settings_);
    scene_ = std::make_unique<QmlScene>(shellScene, QSize(1300, 860), [this](QQmlEngine& engine) {
        engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree_);
        engine.rootContext()->setContextProperty(QStringLiteral("screens"), new ScreenComponents(engine, &engine));
    });
    // The shell scene sets no size of its own in QML, unlike the scene for the album page.
    scene_->root()->setSize(QSizeF(1300, 860));
    auto* navigator = scene_->root()->property("navigator").value<ShellNavigator*>();
    auto* shell = scene_->root()->findChild<LibraryShellModel*>();
    ASSERT_TRUE(navigator && shell && shell->pages());
    LibraryPages* shared = shell->pages();
    // The shell's pages over this test's library.
    shared->useContext(context_);
    // Looked up afresh on each call, because the current item changes with each page that is
    // opened. Gives null when the page on top is not an album page.
    const auto topPage = [&]() -> AlbumScreenModel* {
        auto* item = scene_->item(QStringLiteral("pageStack"))->property("currentItem").value<QQuickItem*>();
        return item ? item->findChild<AlbumScreenModel*>(QStringLiteral("albumPage")) : nullptr;
    };
    // The stack is busy while a page slides in; the test goes on to clicks and positions once that
    // has ended.
    const auto settled = [&] {
        return kstest::runUntil([&] { return !scene_->item(QStringLiteral("pageStack"))->property("busy").toBool(); });
    };

    const int depth = navigator->depth();
    shared->openAlbum(albumMap(album));
    ASSERT_EQ(navigator->depth(), depth + 1);
    ASSERT_TRUE(kstest::runUntil([&] { return topPage() && topPage()->tracksState() == QStringLiteral("ready"); }));
    ASSERT_TRUE(settled());
    // Kept to tell the pages apart later: after the next click the old page is still on top for a
    // moment and reports "ready" too.
    AlbumScreenModel* first = topPage();
    EXPECT_EQ(first->album().id, album.id);
    EXPECT_EQ(first->loadedTracks().size(), 3);
    // Visibility is checked as well, since a card can exist before it is drawn.
    ASSERT_TRUE(kstest::runUntil([&] {
        for (QQuickItem* card : scene_->items(QStringLiteral("moreByCard")))
            if (card->isVisible()) return true;
        return false;
    }));
    scene_->waitForFrame();
    scene_->save(QStringLiteral("album_in_shell"));
    // The page opened at its top, its hero unfolded.
    QQuickItem* view = scene_->item(QStringLiteral("albumList"));
    // The start of a list view is its originY, which need not be 0, so the position is compared
    // with that.
    EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(), view->property("originY").toDouble());

    QQuickItem* card = nullptr;
    for (QQuickItem* shown : scene_->items(QStringLiteral("moreByCard")))
        if (shown->isVisible()) card = shown;
    // Goes through the window as pointer events, so whatever lies above the card in the shell
    // would catch the click and fail the test.
    click(*scene_, scene_->pointOf(card, QPointF(card->width() / 2, card->width() / 2)));
    ASSERT_TRUE(kstest::runUntil([&] { return navigator->depth() == depth + 2; }));
    ASSERT_TRUE(kstest::runUntil([&] { return topPage() && topPage() != first && topPage()->tracksState() == QStringLiteral("ready"); }));
    EXPECT_EQ(topPage()->title(), QStringLiteral("Newer Songs"));
    EXPECT_EQ(topPage()->loadedTracks().size(), 1);
    ASSERT_TRUE(settled());
}

TEST_F(AlbumScreenTest, goToAlbumSelectsOnTheAlbumsTopPageAndElsePushesOne) {
    const ks::Album album = addAlbum(QStringLiteral("a1"), QStringLiteral("Northern Lights"));
    // Forty rows do not fit in a view of 760, so the row for "t30" starts outside it and has to be
    // scrolled to.
    for (int i = 1; i <= 40; ++i) addTrack(QStringLiteral("t%1").arg(i), QStringLiteral("a1"), QStringLiteral("Song %1").arg(i), 1, i);
    open(album);
    QQuickItem* view = scene_->item(QStringLiteral("albumList"));
    const double before = view->property("contentY").toDouble();
    const int depth = navigator_.depth();

    // The album matches the page on top, so the track is selected there and no page is pushed. The
    // id is the tagged one, as the page's rows have it.
    goToAlbum(&navigator_, album, CombinedBackend::tag(folderTag, QStringLiteral("t30")));
    EXPECT_EQ(navigator_.depth(), depth); // the page shown is reused
    EXPECT_EQ(page_->trackList()->selectedTracks().size(), 1);
    EXPECT_EQ(page_->trackList()->selectedTracks().first().title, QStringLiteral("Song 30"));
    // Its row glides to the middle of the view.
    ASSERT_TRUE(kstest::runUntil([&] { return view->property("contentY").toDouble() > before + 600; }));
    // Searched anew on each call: a list view makes and drops its tiles as it scrolls, so a tile
    // kept from before the glide could be gone.
    const auto selectedRow = [&]() -> QQuickItem* {
        for (QQuickItem* tile : scene_->items(QStringLiteral("trackTile")))
            if (tile->isVisible() && tile->property("selected").toBool()) return tile;
        return nullptr;
    };
    // Measured in the coordinates of the view, so that it changes while the list glides. The wait
    // below ends when the row stands within 2 pixels of the middle.
    const auto middleOf = [&](QQuickItem* row) { return row->mapToItem(view, QPointF(0, row->height() / 2)).y(); };
    ASSERT_TRUE(kstest::runUntil([&] { return selectedRow() && std::abs(middleOf(selectedRow()) - view->height() / 2) < 2; }))
        << (selectedRow() ? middleOf(selectedRow()) : -1.0) << " for " << view->height() / 2;
    scene_->save(QStringLiteral("album_revealed"));

    // Another album, or this one once it is covered, opens a new page.
    goToAlbum(&navigator_, addAlbum(QStringLiteral("a9"), QStringLiteral("Other")));
    EXPECT_EQ(navigator_.depth(), depth + 1);
    // The first page of this album is still in the stack, but below another. It is neither
    // returned to nor reused: the depth grows from +1 to +2.
    goToAlbum(&navigator_, album);
    EXPECT_EQ(navigator_.depth(), depth + 2);
    EXPECT_EQ(navigator_.top().value(QStringLiteral("properties")).toMap().value(QStringLiteral("album")).toMap().value(QStringLiteral("id")),
              album.id);
}

TEST_F(AlbumScreenTest, aPageOpenedWithATrackSelectsAndRevealsIt) {
    const ks::Album album = addAlbum(QStringLiteral("a1"), QStringLiteral("Northern Lights"));
    for (int i = 1; i <= 40; ++i) addTrack(QStringLiteral("t%1").arg(i), QStringLiteral("a1"), QStringLiteral("Song %1").arg(i), 1, i);
    // The track is named before anything is read, so the page has to hold on to the selection
    // until its rows are there.
    open(album, CombinedBackend::tag(folderTag, QStringLiteral("t25")));
    QQuickItem* view = scene_->item(QStringLiteral("albumList"));
    ASSERT_TRUE(kstest::runUntil([&] { return view->property("contentY").toDouble() > 400; }));
    // An ASSERT, because first() in the next check needs a list that is not empty.
    ASSERT_EQ(page_->trackList()->selectedTracks().size(), 1);
    EXPECT_EQ(page_->trackList()->selectedTracks().first().title, QStringLiteral("Song 25"));
}

TEST_F(AlbumScreenTest, anEditThatMovesTheTracksToAnotherAlbumMovesThePageThere) {
    const ks::Album album = addAlbum(QStringLiteral("a1"), QStringLiteral("Northern Lights"));
    addTrack(QStringLiteral("t1"), QStringLiteral("a1"), QStringLiteral("Aurora"), 1, 1);
    addTrack(QStringLiteral("t2"), QStringLiteral("a1"), QStringLiteral("Polar"), 1, 2);
    open(album);
    // The editor saves a new title and a cleared year; the source files the tracks anew.
    ks::MetadataValues values;
    // A field in the map with a value is set, a field with nullopt is cleared, and a field that is
    // not in the map stays as it was.
    values[ks::MetadataField::title] = ks::MetadataValue(QStringLiteral("Northern Lights (Deluxe)"));
    values[ks::MetadataField::year] = std::nullopt;
    editors_.answer.emplace(values); // an ordered map is made, not assigned
    // The source now has the tracks under a7, as a rescan after the edit would leave them. The old
    // album stays in its list, so the page must follow its tracks to find the new one and cannot
    // rely on a1 being gone.
    for (ks::Track& kept : source_.allTracks) kept.albumId = QStringLiteral("a7");
    ks::Album moved = source_.allAlbums.first();
    moved.id = QStringLiteral("a7");
    moved.title = QStringLiteral("Northern Lights (Deluxe)");
    moved.year = std::nullopt;
    source_.allAlbums.append(moved);

    run(page_->editAlbum());
    EXPECT_EQ(editors_.asked, (QStringList{"Artist r1 · Northern Lights | album | 1 targets | 2 tracks"}));
    // Both parts are needed: the album can change before the tracks of the new one have been read.
    ASSERT_TRUE(kstest::runUntil([&] { return page_->album().id == QStringLiteral("f~a7") && page_->tracksRead().done; }));
    EXPECT_EQ(page_->title(), QStringLiteral("Northern Lights (Deluxe)"));
    // Asks for the key itself, since detail() gives an empty text for a missing year and a blank
    // one alike.
    EXPECT_FALSE(page_->details().contains(QStringLiteral("year")));
    EXPECT_EQ(page_->released(), QString());
    EXPECT_EQ(page_->loadedTracks().size(), 2);

    // A cancelled editor changes and reloads nothing.
    editors_.answer.reset();
    // The number of the read that is current; if it is the same after the edit, no new read was
    // started.
    const quint64 runBefore = page_->tracksRead().run;
    run(page_->editAlbum());
    EXPECT_EQ(page_->tracksRead().run, runBefore);
}

TEST_F(AlbumScreenTest, aFailedReadShowsTheErrorAndLeavesTheHeroWithItsPlayControlsOff) {
    const ks::Album album = addAlbum(QStringLiteral("a1"), QStringLiteral("Northern Lights"));
    addTrack(QStringLiteral("t1"), QStringLiteral("a1"), QStringLiteral("Aurora"), 1, 1);
    // Set before the page opens, so that its very first read fails.
    source_.failOn(QStringLiteral("tracksForAlbum"), QStringLiteral("The folder could not be read."));
    open(album);
    EXPECT_EQ(page_->tracksState(), QStringLiteral("failed"));
    EXPECT_TRUE(shown("tracksFailed"));
    EXPECT_FALSE(shown("albumTrackHeader"));
    EXPECT_FALSE(page_->actionsEnabled());
    // The title comes with the album the page was opened on and so does not depend on the tracks.
    EXPECT_EQ(page_->title(), QStringLiteral("Northern Lights"));
    scene_->save(QStringLiteral("album_failed"));
}

TEST_F(AlbumScreenTest, hostileTextsStayPlainAndBlankTitlesAreUnknownAlbums) {
    // Markup, an entity, right-to-left text and 260 letters without a place to break. The title
    // must come out as the same characters, with nothing read as markup.
    const QString longTitle = QStringLiteral("<b>Bold</b> &amp; שלום עולם ") + QString(260, QLatin1Char('x'));
    const ks::Album album = addAlbum(QStringLiteral("a1"), longTitle);
    // Set in the source after the album was returned, so the summary reaches the hero through the
    // page's own read.
    source_.allAlbums.last().summary = QStringLiteral("<i>Not italic</i> ") + QString(280, QLatin1Char('y'));
    addTrack(QStringLiteral("t1"), QStringLiteral("a1"), QStringLiteral("<script>alert(1)</script> ") + QString(300, QLatin1Char('z')), 1, 1);
    open(album);
    EXPECT_EQ(page_->title(), longTitle);
    // The hero grows with its two title lines and three summary lines: its cover is not cut.
    EXPECT_NEAR(shownItem("heroArt")->mapToScene(QPointF(0, 0)).y(), 36, 0.5);
    EXPECT_EQ(shownItem("albumSummary")->property("lineCount").toInt(), 3);
    scene_->save(QStringLiteral("album_hostile_texts"));

    // A title of nothing but spaces counts as no title, both in the hero and in the label of what
    // is played.
    const ks::Album blank = addAlbum(QStringLiteral("a2"), QStringLiteral("   "));
    addTrack(QStringLiteral("t2"), QStringLiteral("a2"), QStringLiteral("Song"), 1, 1);
    open(blank);
    EXPECT_EQ(page_->title(), QStringLiteral("Unknown album"));
    EXPECT_EQ(page_->playTarget()->label(), QStringLiteral("Unknown album"));
}

TEST(AlbumScreenRules, theLengthLineCountsTracksAndTheirLength) {
    struct Case {
        QList<int> seconds;
        QString count, word, length;
    };
    // The seconds are added up before they are cut to minutes: 100 and 100 make 200 seconds,
    // "3min", where cutting each first would give 2. 59 seconds stay "under a minute", and 3900
    // seconds are 65 minutes, "1h 5min".
    const Case cases[] = {
        {{220}, "1", " track, ", "3min"},
        {{100, 100}, "2", " tracks, ", "3min"},
        {{20, 20, 19}, "3", " tracks, ", "under a minute"},
        {{3000, 900}, "2", " tracks, ", "1h 5min"},
    };
    for (const Case& c : cases) {
        ks::Duration total{0};
        for (int s : c.seconds) total += std::chrono::seconds(s);
        const QVariantMap line = AlbumScreenModel::lengthLine(c.seconds.size(), total);
        EXPECT_EQ(line.value(QStringLiteral("count")).toString(), c.count);
        EXPECT_EQ(line.value(QStringLiteral("countWord")).toString(), c.word);
        EXPECT_EQ(line.value(QStringLiteral("length")).toString(), c.length);
    }
}

TEST(AlbumScreenRules, moreByFitsAsManyCardsAsTheWidthTakes) {
    struct Case {
        double width;
        int count;
        double cardWidth;
    };
    // Cards share the width with gaps of 22 between them: at 500, three cards leave 500 - 44 =
    // 456, or 152 each. At 300 two cards would be 139 wide, so there is one, held at 200. A single
    // card is never wider than the room, so 120 gives 120, and a width of 0 still gives one card.
    const Case cases[] = {{500, 3, 152}, {1200, 7, (1200 - 22.0 * 6) / 7}, {300, 1, 200}, {120, 1, 120}, {0, 1, 0}};
    for (const Case& c : cases) {
        const AlbumScreenModel::MoreCards cards = AlbumScreenModel::moreCardsFor(c.width);
        EXPECT_EQ(cards.count, c.count) << c.width;
        EXPECT_NEAR(cards.width, c.cardWidth, 1e-9) << c.width;
    }
}

TEST(AlbumScreenRules, anEditChangesOnlyTheFieldsItSaved) {
    ks::Album album;
    album.id = QStringLiteral("f~a1");
    album.title = QStringLiteral("Old");
    album.artistName = QStringLiteral("Ann & Bo");
    album.artistId = QStringLiteral("f~ann");
    album.artists = {{QStringLiteral("Ann"), QStringLiteral("f~ann")}, {QStringLiteral("Bo"), QStringLiteral("f~bo")}};
    album.year = 1999;
    album.genres = {QStringLiteral("Jazz")};
    album.narrator = QStringLiteral("Someone");

    ks::MetadataValues single;
    // The typed name finds "Bo" among the album's artists whatever its case: the album keeps the
    // text as typed and takes the id "f~bo". With one artist left, the list of artists is emptied.
    single[ks::MetadataField::albumArtist] = ks::MetadataValue(QStringList{QStringLiteral("bo")});
    // A text of spaces clears the field, as nullopt would.
    single[ks::MetadataField::narrator] = ks::MetadataValue(QStringLiteral("   "));
    ks::Album edited = AlbumScreenModel::edited(album, single);
    EXPECT_EQ(edited.artistName, QStringLiteral("bo"));
    EXPECT_EQ(edited.artistId, QStringLiteral("f~bo"));
    EXPECT_TRUE(edited.artists.isEmpty());
    EXPECT_FALSE(edited.narrator.has_value());
    EXPECT_EQ(edited.title, QStringLiteral("Old"));
    EXPECT_EQ(edited.year, 1999);

    ks::MetadataValues several;
    // With several names the list is filled instead. "Ann" keeps her known id; "Cy" is not among
    // the album's artists and so gets none.
    several[ks::MetadataField::albumArtist] = ks::MetadataValue(QStringList{QStringLiteral("Ann"), QStringLiteral("Cy")});
    several[ks::MetadataField::year] = std::nullopt;
    several[ks::MetadataField::genres] = ks::MetadataValue(QStringList{QStringLiteral("Blues")});
    several[ks::MetadataField::title] = ks::MetadataValue(qint64(5)); // not a text: kept
    // Starts from the untouched album again, not from the first result, so the narrator cleared
    // above is still there.
    edited = AlbumScreenModel::edited(album, several);
    ASSERT_EQ(edited.artists.size(), 2);
    EXPECT_EQ(edited.artists[0].id, QStringLiteral("f~ann"));
    EXPECT_FALSE(edited.artists[1].id.has_value());
    EXPECT_FALSE(edited.year.has_value());
    EXPECT_EQ(edited.genres, QStringList{QStringLiteral("Blues")});
    EXPECT_EQ(edited.title, QStringLiteral("Old"));
    EXPECT_EQ(edited.narrator, QStringLiteral("Someone"));
}

// The album page over the real folder source: a folder of two albums by Ann, scanned into a real
// library.db, whose files play through the real player.
class FolderAlbumScreenTest : public AlbumScreenTest {
protected:
    // Runs on top of the base SetUp, which has already made the combined library over source_;
    // that source is then exchanged for a real folder. Albums filed with addAlbum() are not seen
    // in these tests.
    void SetUp() override {
        AlbumScreenTest::SetUp();
        const auto file = [](const char* album, const char* title, int number) {
            kstest::FixtureSound sound = kstest::soundOf(kstest::AudioFormat::Flac,
                                                         {{"album", {album}}, {"albumartist", {"Ann"}}, {"artist", {"Ann"}},
                                                          {"title", {title}}, {"tracknumber", {QString::number(number)}}});
            sound.durationMs = 30'000; // long enough not to end while a test looks at the queue
            // A low rate and one channel keep the five files of 30 seconds small and quick to
            // make.
            sound.sampleRate = 8000;
            sound.channels = 1;
            return sound;
        };
        const QString music = dir_.filePath(QStringLiteral("Music"));
        kstest::AudioFixtures::makeAll(music, {{QStringLiteral("Night Drive/1.flac"), file("Night Drive", "Overture", 1)},
                                               {QStringLiteral("Night Drive/2.flac"), file("Night Drive", "Haze", 2)},
                                               {QStringLiteral("Night Drive/3.flac"), file("Night Drive", "Low Hum", 3)},
                                               {QStringLiteral("Night Drive/4.flac"), file("Night Drive", "Credits", 4)},
                                               {QStringLiteral("Blue Hour/1.flac"), file("Blue Hour", "Late", 1)}});
        local_ = run(LocalBackend::open(dir_.filePath(QStringLiteral("art")), dir_.filePath(QStringLiteral("library.db"))));
        run(local_->addFolder(music));
        // The scan of the new folder runs in here and decodes real files, hence the longer time
        // limit. The albums can be looked up once it has ended.
        kstest::runTask(local_->resume(), std::chrono::seconds(60));
        combined_->setSources(local_.get(), {});
        // As a new profile has it: playing keeps the queue.
        service().clearOnPlay = [] { return false; };
    }
    void TearDown() override {
        // The order matters: the base takes the scene down first, then the combined library is
        // pointed back at source_, and only after that is the folder source disposed of. It must
        // not be destroyed while the combined library still has a pointer to it or while it is
        // draining.
        AlbumScreenTest::TearDown();
        combined_->setSources(&source_, {});
        kstest::runUntil([this] { return !local_->isDraining(); });
        local_->dispose();
        local_.reset();
    }

    // Finds an album by its title, since the ids come from the scan and are not known beforehand.
    // When there is none the test is marked as failed and goes on with an empty album; an ASSERT
    // cannot be used in a function that returns a value.
    ks::Album folderAlbum(const QString& title) {
        for (const ks::Album& album : run(combined_->albums(std::nullopt)))
            if (album.title == title) return album;
        ADD_FAILURE() << "no album " << title.toStdString();
        return {};
    }
    QStringList queueTitles() {
        QStringList titles;
        for (const QueueEntryPtr& entry : service().entries()) titles << entry->track.title;
        return titles;
    }
    // Empty when nothing is current, so it can be polled before playback has begun.
    QString currentTitle() {
        const QueueEntryPtr entry = service().currentEntry();
        return entry ? entry->track.title : QString();
    }
    // Double-clicks the row of that title with the pointer, as the window gets it.
    void doubleClickRow(const QString& title) {
        // Set from inside the poll, which goes on until a visible tile carries the title; tiles
        // for rows outside the view may not exist.
        QQuickItem* row = nullptr;
        ASSERT_TRUE(kstest::runUntil([&] {
            for (QQuickItem* tile : scene_->items(QStringLiteral("trackTile")))
                if (tile->isVisible() && tile->property("track").toMap().value(QStringLiteral("title")).toString() == title) row = tile;
            return row != nullptr;
        })) << title.toStdString();
        // Worked out once and used for both clicks, because two clicks count as a double click
        // just when they are close together in place and time.
        const QPoint at = scene_->pointOf(row, QPointF(90, row->height() / 2)).toPoint();
        QTest::mouseMove(&scene_->window(), at);
        QTest::mouseClick(&scene_->window(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseClick(&scene_->window(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // The combined library has a plain pointer to this from SetUp until TearDown takes it back.
    std::unique_ptr<LocalBackend> local_;
};

TEST_F(FolderAlbumScreenTest, aDoubleClickOnARowPlaysTheAlbumFromThatRowAlsoOverAKeptQueue) {
    const QStringList album{"Overture", "Haze", "Low Hum", "Credits"};

    // Nothing queued: the whole album, from the row.
    open(folderAlbum(QStringLiteral("Night Drive")));
    // Four files of 30 seconds are 120 seconds, so "2min".
    EXPECT_EQ(detail("count") + detail("countWord") + detail("length"), QStringLiteral("4 tracks, 2min"));
    doubleClickRow(QStringLiteral("Low Hum"));
    ASSERT_TRUE(kstest::runUntil([&] { return queueTitles() == album && currentTitle() == QStringLiteral("Low Hum"); }))
        << queueTitles().join(QStringLiteral(", ")).toStdString() << " at " << currentTitle().toStdString();
    // "Low Hum" is the third track, index 2: the whole album is queued and the two tracks before
    // it stay reachable.
    ASSERT_TRUE(playsFrom(2));
    const std::optional<PlayingFrom> from = PlayingFrom::of(service());
    ASSERT_TRUE(from);
    EXPECT_EQ(from->label + QStringLiteral(" · ") + from->summary, QStringLiteral("Night Drive · 4 tracks · 2min"));

    // Another album plays and the queue is kept: the album from the row goes on top of it, not the
    // row's track alone.
    const ks::Album other = folderAlbum(QStringLiteral("Blue Hour"));
    run(service().playContext(combined_.get(), run(combined_->tracksForAlbum(other.id)), other.title, {}));
    ASSERT_TRUE(kstest::runUntil([&] { return currentTitle() == QStringLiteral("Late"); }));
    // Entries kept from the first part may stand before this one, so the rest of the test counts
    // from the place of "Late" and not from the start of the queue.
    const qsizetype late = service().currentIndex().value_or(-1);
    doubleClickRow(QStringLiteral("Haze"));
    ASSERT_TRUE(kstest::runUntil([&] { return currentTitle() == QStringLiteral("Haze"); }));
    const QStringList fromLate = queueTitles().mid(late);
    // "Overture" is missing because it comes before the row that was clicked: over a kept queue
    // the album is added from that row on, and "Haze" follows "Late" directly.
    EXPECT_EQ(fromLate, (QStringList{"Late", "Haze", "Low Hum", "Credits"})) << fromLate.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(playsFrom(int(late) + 1));
    scene_->save(QStringLiteral("album_folder_played"));
}

TEST_F(FolderAlbumScreenTest, theArtistLineOfAFolderAlbumOpensItsArtistAndOneTrackReadsSo) {
    const ks::Album album = folderAlbum(QStringLiteral("Blue Hour"));
    ASSERT_TRUE(album.artists.isEmpty()) << "a folder album lists no artists";
    // With no list of artists, the line in the hero has to take its name and its target from
    // artistName and artistId.
    ASSERT_TRUE(album.artistId);
    open(album);
    EXPECT_EQ(detail("count") + detail("countWord") + detail("length"), QStringLiteral("1 track, under a minute"));

    // The line drawn in the hero, not its copy that measures the hero.
    QQuickItem* line = nullptr;
    // Both copies have the same object name, so each is followed up through its parents until one
    // is found inside "heroText". The loops stop looking once a line is set.
    for (QQuickItem* each : scene_->items(QStringLiteral("albumArtists")))
        for (QQuickItem* up = each; up && !line; up = up->parentItem())
            if (up->objectName() == QLatin1String("heroText")) line = each;
    ASSERT_TRUE(line);
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Ann"));
    const int depth = navigator_.depth();
    scene_->click(scene_->pointOf(line, QPointF(line->width() / 2, line->height() / 2)));
    // Polled, since the artist page is not necessarily pushed within the click itself.
    ASSERT_TRUE(kstest::runUntil([&] { return navigator_.depth() == depth + 1; }));
    EXPECT_EQ(navigator_.top().value(QStringLiteral("type")).toString(), QStringLiteral("ArtistScreen"));
    EXPECT_EQ(navigator_.top().value(QStringLiteral("title")).toString(), QStringLiteral("Ann"));
}

} // namespace
