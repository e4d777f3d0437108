// The playlist page in a real window over a real combined library, player and stores: the facts
// of a playlist from two libraries under a library selection, removing a track that stands twice,
// a move the source refuses, the locks of a smart playlist, the keys acting on the selected rows,
// renaming, the cover's checks, a playlist deleted elsewhere taking the shell home, and the rules
// behind the rows' order and the facts.
#include "app/ui/library/playlist/playlist_screen_model.h"

#include "app/start/store_tree.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/launch/screen_components.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/shell/frame/library_shell_model.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/app/ui/library/menu_labels.h"
#include "tests/support/qml_scene.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QQuickItem>
#include <QTemporaryDir>
#include "tests/support/app_qml_plugin.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace app;
using kstest::QmlScene;

namespace {

// The root declares every value that PlaylistScreen binds to, with null or empty defaults, so the
// scene can load before a test has anything to show. open() then fills in navigator, select,
// playlist and, last, pages.
const QString playlistScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 1100; height: 760
    color: Fx.panel
    property LibraryPages pages: null
    property var navigator: null
    property var playlist: ({})
    property var select: []
    PlaylistScreen {
        objectName: "page"
        anchors.fill: parent
        playlist: root.playlist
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

// Editors that record what the keys and menus ask them to edit.
class RecordingEditors : public UnavailableEditors {
public:
    using UnavailableEditors::UnavailableEditors;
    // One string per call, in the form "heading | id,id". A target without a track adds an empty
    // id, so the number of commas still tells how many targets were handed over.
    QStringList edited;
    void editMetadata(const QString& heading, ks::ItemKind, const QList<EditTarget>& targets) override {
        QStringList ids;
        for (const EditTarget& target : targets) ids << (target.track ? target.track->id : QString());
        edited << heading + QStringLiteral(" | ") + ids.join(QLatin1Char(','));
    }
};

ks::PlaylistItem item(const QString& itemId, const ks::Track& track) { return {itemId, track}; }

// The library id doubles as its name. The ids are used as given, without the "f~" or "s~" prefix,
// because the rule tests that call this hand the tracks straight to PlaylistScreenModel's static
// functions and no backend is involved.
ks::Track libraryTrack(const QString& id, const QString& libraryId, int seconds) {
    ks::Track made;
    made.id = id;
    made.title = QStringLiteral("Title ") + id;
    made.library = ks::Library{libraryId, libraryId};
    made.duration = std::chrono::seconds(seconds);
    return made;
}

// Two forms of each id run through these tests. The folder source stores raw ids such as "t1" and
// "p1", while the page and the combined library use tagged ones such as "f~t1" and "f~p1". Calls
// recorded by source_ are therefore compared with raw ids, and selections or facts read from the
// page with tagged ones.
class PlaylistScreenTest : public kstest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        source_.libraryList.append(ks::Library{QStringLiteral("L2"), QStringLiteral("Vinyl rips")});
        combined_->setSources(&source_, {{QStringLiteral("s"), &server_}});
        // The editors go in and the books come out before LibraryActions and LibraryPages are
        // built, as both are built from the context. A change to the context belongs above those
        // lines.
        context_.menu.editors = &editors_;
        context_.books = nullptr;
        actions_ = std::make_unique<LibraryActions>(context_);
        navigator_.start(NavSection::albums);
        pages_ = std::make_unique<LibraryPages>(context(), &navigator_);
    }
    void TearDown() override {
        // The page goes first, while its window still exists. No event loop runs here to carry out
        // deleteLater() calls, so the deferred deletions are delivered by hand before another
        // frame is awaited. If item() finds no page, deleting the null pointer does nothing.
        if (scene_) {
            delete scene_->item(QStringLiteral("page"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            scene_->waitForFrame();
        }
        // The scene holds plain pointers to navigator_, pages_ and, in the shell test, tree_, so
        // it has to go before the base class takes its own parts down.
        scene_.reset();
        LibraryTest::TearDown();
    }

    // A folder track in the library (raw "L1" or "L2").
    ks::Track add(const QString& raw, const QString& library, const QString& title, int seconds = 20) {
        // This relies on folderTrack() having put its track at the end of source_.allTracks, since
        // the code below edits the last one there. The source's copy and the returned one get the
        // same title, length and library name, but the source keeps the raw library id "L1" where
        // the returned track has "f~L1".
        ks::Track made = folderTrack(raw);
        made.title = title;
        made.duration = std::chrono::seconds(seconds);
        made.library = ks::Library{QStringLiteral("f~") + library, library == QStringLiteral("L1") ? QStringLiteral("Music") : QStringLiteral("Vinyl rips")};
        ks::Track& kept = source_.allTracks.last();
        kept.title = title;
        kept.duration = made.duration;
        kept.library = ks::Library{library, made.library.name};
        return made;
    }
    // A folder playlist of those entries (item id, raw track id), in that order.
    ks::Playlist playlistOf(const QString& raw, const QString& title, const QList<std::pair<QString, QString>>& entries) {
        // The outer loop runs over the entries, so their order becomes the playlist's order, and
        // one track may stand in it several times. An id that add() has not made yet finds no
        // match and yields no entry, so tracks must be added first. Tracks are copied here, and
        // later changes to source_.allTracks do not reach the playlist.
        ks::Playlist playlist{.id = raw, .title = title};
        QList<ks::PlaylistItem> items;
        for (const auto& [itemId, trackId] : entries)
            for (const ks::Track& t : source_.allTracks)
                if (t.id == trackId) items.append({itemId, t});
        playlist.trackCount = items.size();
        source_.allPlaylists.append(playlist);
        source_.playlistEntries.insert(raw, items);
        // The source keeps the raw playlist and the caller gets a separate tagged copy. A test
        // that later sets a summary or the smart flag has to set it on source_.allPlaylists.last()
        // as well as on the returned copy, or the two would disagree.
        ks::Playlist tagged = playlist;
        tagged.id = QStringLiteral("f~") + raw;
        return tagged;
    }
    // What the source holds now. Set against shownItemIds(), it tells a change that only the page
    // shows from one that has reached the source.
    QStringList itemIdsOf(const QString& raw) const {
        QStringList ids;
        for (const ks::PlaylistItem& entry : source_.playlistEntries.value(raw)) ids << entry.itemId;
        return ids;
    }
    // This reads facts().rows rather than facts().visible, in the page's present order, and strips
    // the source tag so that the result can be compared with the ids given to playlistOf().
    QStringList shownItemIds() const {
        QStringList ids;
        for (const ks::PlaylistItem& row : page_->facts().rows) ids << CombinedBackend::raw(row.itemId);
        return ids;
    }

    // Builds a new window and leaves page_ pointing at the model inside it, so a pointer kept from
    // an earlier scene is no longer valid. The wait ends on any state other than "loading",
    // "failed" and "empty" included, and each test checks which one it got. The ASSERTs leave this
    // function only, not the test that called it.
    void open(const ks::Playlist& playlist, const QStringList& select = {}) {
        scene_ = std::make_unique<QmlScene>(playlistScene, QSize(1100, 760));
        scene_->root()->setProperty("navigator", QVariant::fromValue(static_cast<QObject*>(&navigator_)));
        scene_->root()->setProperty("select", select);
        scene_->root()->setProperty("playlist", playlistMap(playlist));
        scene_->root()->setProperty("pages", QVariant::fromValue(pages_.get()));
        page_ = scene_->item(QStringLiteral("page"))->findChild<PlaylistScreenModel*>(QStringLiteral("playlistPage"));
        ASSERT_TRUE(page_);
        ASSERT_TRUE(kstest::runUntil([&] { return page_->pageState() != QStringLiteral("loading"); }));
        scene_->waitForFrame();
    }
    QString text(const char* name) const {
        QQuickItem* found = scene_->item(QString::fromLatin1(name));
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // isVisible() also takes the item's parents into account, so an item inside a hidden block
    // counts as not shown. A missing item does too, which means EXPECT_FALSE(shown(...)) holds
    // whether the item is hidden or was not created.
    bool shown(const char* name) const {
        QQuickItem* found = scene_->item(QString::fromLatin1(name));
        return found && found->isVisible();
    }
    // The row number counts dimmed rows of unselected libraries as well: with only "Music"
    // selected, row 1 is still the "Vinyl rips" track.
    QList<FxMenuEntry> rowMenu(int row) const { return page_->trackList()->menuOf(row); }

    RecordingEditors editors_{[this](const QString& text) { toasts_ << text; }};
    // Members are destroyed in reverse order, so navigator_ has to stand above pages_ and scene_,
    // which hold pointers to it.
    ShellNavigator navigator_;
    std::unique_ptr<LibraryPages> pages_;
    std::unique_ptr<QmlScene> scene_;
    PlaylistScreenModel* page_ = nullptr;
    StoreTree tree_; // for a shell
};

// ---- Rules.

TEST(PlaylistPageRules, factsCountOnlyTheVisibleRowsAndListEveryLibraryInFirstSeenOrder) {
    // The lengths add up to 390 s, which is 6.5 minutes and reads "6min", so the count line cuts
    // off the rest instead of rounding. Library B comes first in the list although A sorts before
    // it, which tells first-seen order from order by id.
    const QList<ks::PlaylistItem> items{item("e1", libraryTrack("t1", "B", 60)), item("e2", libraryTrack("t2", "A", 120)),
                                        item("e3", libraryTrack("t3", "B", 180)), item("e4", libraryTrack("t4", "A", 30))};
    ks::Playlist playlist{.id = QStringLiteral("f~p1"), .title = QStringLiteral("Mixed")};
    playlist.summary = QStringLiteral("Late nights");

    struct Case {
        const char* name;
        std::optional<QSet<QString>> selected;
        QString countLine;
        int hidden;
    };
    // With B alone, 60 + 180 = 240 s gives "4min" and the two A rows are hidden. With C nothing is
    // left and the line reads "0min", while the single 30 s track further down reads "under a
    // minute": that wording is for a length above zero.
    const QList<Case> cases{
        {"no selection", std::nullopt, QStringLiteral("4 tracks, 6min"), 0},
        {"one library", QSet<QString>{QStringLiteral("B")}, QStringLiteral("2 of 4 tracks, 4min"), 2},
        {"both libraries", QSet<QString>{QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("4 tracks, 6min"), 0},
        {"another library", QSet<QString>{QStringLiteral("C")}, QStringLiteral("0 of 4 tracks, 0min"), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaylistPageFacts facts = PlaylistScreenModel::factsOf(playlist, items, std::nullopt, TrackSort{}, c.selected);
        EXPECT_EQ(facts.countLine(), c.countLine);
        EXPECT_EQ(facts.hidden, c.hidden);
        // The list per library is the same in all four cases. It counts all rows of the playlist,
        // so B has 2 rows even when only C is selected.
        ASSERT_EQ(facts.perLibrary.size(), 2);
        EXPECT_EQ(facts.perLibrary[0].library.id, QStringLiteral("B"));
        EXPECT_EQ(facts.perLibrary[0].rows, 2);
        EXPECT_EQ(facts.perLibrary[1].library.id, QStringLiteral("A"));
        EXPECT_TRUE(facts.canAdd);
        EXPECT_EQ(facts.description, QStringLiteral("Late nights"));
    }
    // One short track.
    EXPECT_EQ(PlaylistScreenModel::factsOf(playlist, items.mid(3), std::nullopt, TrackSort{}, std::nullopt).countLine(),
              QStringLiteral("1 track, under a minute"));
    // While loading there are no rows.
    const PlaylistPageFacts loading = PlaylistScreenModel::factsOf(playlist, std::nullopt, std::nullopt, TrackSort{}, std::nullopt);
    // A missing list of items means that the playlist is still being read. An empty list, as the
    // next test passes, means a playlist that was read and has nothing in it.
    EXPECT_TRUE(loading.rows.isEmpty());
    EXPECT_TRUE(loading.visible.isEmpty());
}

TEST(PlaylistPageRules, aServerSmartPlaylistLocksEditsAndAppRulesDescribeThePlaylist) {
    ks::Playlist server{.id = QStringLiteral("s~p1"), .title = QStringLiteral("Server smart")};
    // The flag comes from the server and no rules of the app are passed, so the page can neither
    // add nor edit. The playlist with the app's own rules below also refuses adding, but stays
    // editable because its rules can be changed here.
    server.smart = true;
    const PlaylistPageFacts locked = PlaylistScreenModel::factsOf(server, QList<ks::PlaylistItem>{}, std::nullopt, TrackSort{}, std::nullopt);
    EXPECT_FALSE(locked.canAdd);
    EXPECT_FALSE(locked.canEdit);

    SmartRules rules;
    rules.sort = SmartSort::topRated;
    ks::Playlist ruled{.id = QStringLiteral("f~p2"), .title = QStringLiteral("Best")};
    // The app keeps its rules inside the summary, after the user's own words and a line break. The
    // description expected below is the text of describe() alone, without "My own words" or the
    // stored form of the rules.
    ruled.summary = QStringLiteral("My own words\n") + rules.summary();
    const PlaylistPageFacts facts = PlaylistScreenModel::factsOf(ruled, QList<ks::PlaylistItem>{}, rules, TrackSort{}, std::nullopt);
    EXPECT_FALSE(facts.canAdd);
    EXPECT_TRUE(facts.canEdit);
    EXPECT_EQ(facts.description, rules.describe());
}

TEST(PlaylistPageRules, rulesOrderEachTrackByItsLastPlaceAndKeepThePlaylistOrderForTies) {
    ks::Track low = libraryTrack("low", "A", 10), high = libraryTrack("high", "A", 10), none = libraryTrack("none", "A", 10);
    low.rating = 2;
    high.rating = 10;
    // The track "low" stands twice, at e1 and e4, with the unrated track and the best one between
    // them. Top rated first gives e3 (10), then e1 and e4 (2 each, in playlist order), then e2,
    // which has no rating.
    const QList<ks::PlaylistItem> items{item("e1", low), item("e2", none), item("e3", high), item("e4", low)};
    SmartRules rules;
    rules.sort = SmartSort::topRated;
    QStringList order;
    for (const ks::PlaylistItem& row : PlaylistScreenModel::byRules(items, rules)) order << row.itemId;
    EXPECT_EQ(order, (QStringList{"e3", "e1", "e4", "e2"}));

    // A random sort keeps the playlist's order; a column sort applies after the rules.
    rules.sort = SmartSort::random;
    // The list is shared with the check above, so it has to be emptied first or the old ids would
    // stay in front. The default TrackSort stands for no column sort.
    order.clear();
    for (const ks::PlaylistItem& row : PlaylistScreenModel::ordered(items, rules, TrackSort{})) order << row.itemId;
    EXPECT_EQ(order, (QStringList{"e1", "e2", "e3", "e4"}));
}

TEST(PlaylistPageRules, aCoverFileMustBeAPictureOfAtMostTenMegabytes) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("cover.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // The name ends in .png but the content is text, so the refusal has to come from what the file
    // holds and not from its extension.
    const QString text = dir.filePath(QStringLiteral("not-a-picture.png"));
    QFile textFile(text);
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.write("<html>this is not a picture</html>");
    textFile.close();
    const QString huge = dir.filePath(QStringLiteral("huge.jpg"));
    QFile hugeFile(huge);
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused. resize() makes the length
    // without the test writing ten megabytes. The file holds no picture either, so the message
    // about its size shows that the size is judged before the content.
    ASSERT_TRUE(hugeFile.resize(PlaylistScreenModel::coverLimitBytes + 1));
    hugeFile.close();

    // A named pipe would hold the reader until something writes to it, and a folder is no file.
    const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));

    EXPECT_FALSE(PlaylistScreenModel::coverBytes(picture).isEmpty());
    struct Case {
        QString path;
        QString message;
    };
    const QList<Case> refused{{text, QStringLiteral("The file is not a picture that can be shown.")},
                              {huge, QStringLiteral("The picture is larger than 10 MB.")},
                              {dir.filePath(QStringLiteral("missing.png")), QStringLiteral("The picture could not be read.")},
                              {pipe, QStringLiteral("“pipe.png” is not an ordinary file, so it can’t be a cover.")},
                              {dir.filePath(QStringLiteral("folder.png")),
                               QStringLiteral("“folder.png” is not an ordinary file, so it can’t be a cover.")}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            // A refused file must end in an exception. If the call returns, the next line records
            // the failure and the loop goes on to the remaining files.
            PlaylistScreenModel::coverBytes(c.path);
            ADD_FAILURE() << "taken";
        } catch (const ks::Error& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

// ---- The page.

TEST_F(PlaylistScreenTest, aPlaylistFromTwoLibrariesCountsAndPlaysOnlyTheSelectedOnesRows) {
    // Ten repeats make a title of 310 characters. Together with the markup and the right-to-left
    // text below, it puts the layout under strain in the saved pictures.
    const QString longName = QString(QStringLiteral("A very long title that goes on ")).repeated(10);
    add(QStringLiteral("t1"), QStringLiteral("L1"), longName);
    add(QStringLiteral("t2"), QStringLiteral("L2"), QStringLiteral("<b>not bold</b> מוזיקה בעברית"));
    add(QStringLiteral("t3"), QStringLiteral("L1"), QStringLiteral("Third"));
    ks::Playlist playlist = playlistOf(QStringLiteral("p1"), QStringLiteral("<i>Two</i> libraries ") + longName,
                                       {{"e1", "t1"}, {"e2", "t2"}, {"e3", "t3"}});
    playlist.summary = QStringLiteral("<script>alert(1)</script> Songs for the drive home, ") + longName;
    source_.allPlaylists.last().summary = playlist.summary;
    open(playlist);
    ASSERT_EQ(page_->pageState(), QStringLiteral("ready"));
    // The summary must arrive with its tag still in place, neither stripped nor escaped.
    EXPECT_TRUE(text("playlistDescription").startsWith(QStringLiteral("<script>")));
    EXPECT_EQ(page_->kindLabel(), QStringLiteral("Playlist"));
    // Three tracks of 20 s make exactly 60 s, so the line says "1min". With one library selected,
    // two of them make 40 s, and the same line changes to "under a minute".
    EXPECT_EQ(text("playlistCount"), QStringLiteral("3 tracks, 1min"));
    ASSERT_EQ(page_->libraries().size(), 2);
    EXPECT_EQ(page_->libraries()[0].toMap().value("name").toString(), QStringLiteral("Music"));
    EXPECT_EQ(page_->libraries()[0].toMap().value("count").toInt(), 2);
    EXPECT_EQ(page_->libraries()[1].toMap().value("name").toString(), QStringLiteral("Vinyl rips"));
    QStringList drawnNames;
    for (QQuickItem* name : scene_->items(QStringLiteral("playlistLibraryName"))) drawnNames << name->property("text").toString();
    EXPECT_TRUE(drawnNames.contains(QStringLiteral("Vinyl rips"))) << drawnNames.join(" / ").toStdString();
    EXPECT_TRUE(shown("rowGrip"));
    scene_->save(QStringLiteral("playlist_two_libraries"));

    // The selection names the library by its tagged id "f~L1", as the combined library does, not
    // by the source's "L1". The page follows the change while events run, hence the wait on the
    // drawn text.
    filter_.only({ks::Library{QStringLiteral("f~L1"), QStringLiteral("Music")}}, combined_->libraries());
    ASSERT_TRUE(kstest::runUntil([&] { return text("playlistCount") == QStringLiteral("2 of 3 tracks, under a minute"); }))
        << text("playlistCount").toStdString();
    EXPECT_TRUE(page_->libraries()[1].toMap().value("dimmed").toBool());
    EXPECT_FALSE(page_->libraries()[0].toMap().value("dimmed").toBool());
    // The row of the other library is dimmed and offers only its removal.
    EXPECT_EQ(kstest::menuLabels(rowMenu(1)), (QStringList{"Remove from playlist"}));
    scene_->waitForFrame();
    scene_->save(QStringLiteral("playlist_one_library_selected"));

    // Play on the whole playlist queues t1 and t3 and leaves out t2, whose library is not
    // selected. queueIds() is compared with raw ids, the selection below with tagged ones.
    page_->playTarget()->run(QStringLiteral("play"));
    ASSERT_TRUE(playsFrom(0));
    EXPECT_EQ(queueIds(), (QStringList{"t1", "t3"}));
    // Playing the hidden row from the search shows it instead.
    page_->playFrom(1);
    EXPECT_EQ(page_->trackList()->selectedTracks().size(), 1);
    EXPECT_EQ(page_->trackList()->selectedTracks().first().id, QStringLiteral("f~t2"));
}

TEST_F(PlaylistScreenTest, aSelectedTrackThatStandsTwiceIsRemovedTwice) {
    add(QStringLiteral("t1"), QStringLiteral("L1"), QStringLiteral("Twice"));
    add(QStringLiteral("t2"), QStringLiteral("L1"), QStringLiteral("Once"));
    const ks::Playlist playlist = playlistOf(QStringLiteral("p1"), QStringLiteral("Repeats"), {{"e1", "t1"}, {"e2", "t2"}, {"e3", "t1"}});
    // The selection is given by track id and not by entry id, so the one id "f~t1" selects both e1
    // and e3.
    open(playlist, {QStringLiteral("f~t1")});
    ASSERT_EQ(page_->trackList()->selectedTracks().size(), 2);

    const QList<FxMenuEntry> menu = rowMenu(0);
    ASSERT_TRUE(kstest::menuLine(menu, QStringLiteral("Remove 2 from playlist"))) << kstest::menuLabels(menu).join(" / ").toStdString();
    EXPECT_TRUE(kstest::menuLine(menu, QStringLiteral("Remove 2 from playlist"))->destructive);
    kstest::chooseLine(menu, QStringLiteral("Remove 2 from playlist"));
    // The page shows it at once and clears the selection.
    EXPECT_EQ(shownItemIds(), (QStringList{"e2"}));
    EXPECT_EQ(page_->trackList()->selectedCount(), 0);
    ASSERT_TRUE(kstest::runUntil([&] { return !page_->busy(); }));
    EXPECT_EQ(itemIdsOf(QStringLiteral("p1")), (QStringList{"e2"}));
    // From the last entry to the first.
    EXPECT_EQ(source_.callsTo(QStringLiteral("removeFromPlaylist")), (QStringList{"p1, e3", "p1, e1"}));
    EXPECT_TRUE(toasts_.isEmpty()) << toasts_.join(" / ").toStdString();
}

TEST_F(PlaylistScreenTest, aMoveTheSourceRefusesPutsTheRowsBackAndSaysSo) {
    for (const char* raw : {"t1", "t2", "t3"}) add(QString::fromLatin1(raw), QStringLiteral("L1"), QString::fromLatin1(raw));
    const ks::Playlist playlist = playlistOf(QStringLiteral("p1"), QStringLiteral("Order"), {{"e1", "t1"}, {"e2", "t2"}, {"e3", "t3"}});
    open(playlist);
    ASSERT_TRUE(page_->canReorder());

    // The last argument limits the failure to one call, so the second move in this test can go
    // through. Holding the answers keeps the first move pending, which makes the state between the
    // request and the refusal visible.
    source_.failOn(QStringLiteral("movePlaylistItem"), QStringLiteral("The server refused the move."), 1);
    source_.holdAnswers();
    // The second number is the row's place after the move: taking e1 from place 0 to place 2 gives
    // e2, e3, e1.
    page_->move(0, 2);
    // The page shows the move before the source answers.
    EXPECT_EQ(shownItemIds(), (QStringList{"e2", "e3", "e1"}));
    EXPECT_TRUE(page_->busy());
    source_.releaseAnswers();
    ASSERT_TRUE(kstest::runUntil([&] { return !page_->busy(); }));
    EXPECT_EQ(shownItemIds(), (QStringList{"e1", "e2", "e3"}));
    EXPECT_EQ(toasts_, (QStringList{"Failed: The server refused the move."}));
    EXPECT_EQ(toastTimes_, (QList<int>{4000}));

    // A move that goes through names the entry now before it.
    page_->move(2, 0);
    ASSERT_TRUE(kstest::runUntil([&] { return !page_->busy() && itemIdsOf(QStringLiteral("p1")).first() == QStringLiteral("e3"); }));
    // The last field names the entry that now stands before the moved one. e3 went to the top, so
    // there is none and the record shows "-".
    EXPECT_EQ(source_.callsTo(QStringLiteral("movePlaylistItem")).last(), QStringLiteral("p1, e3, -"));
    EXPECT_EQ(shownItemIds(), (QStringList{"e3", "e1", "e2"}));

    // With a column sort the rows keep still.
    page_->setTrackSort(TrackSort::by(TrackColumn::title));
    EXPECT_FALSE(page_->canReorder());
    scene_->waitForFrame();
    EXPECT_FALSE(shown("rowGrip"));
    // The moves above have already left calls behind, so the number is compared with what it was
    // before and not with zero.
    const qsizetype moves = source_.callsTo(QStringLiteral("movePlaylistItem")).size();
    page_->move(0, 1);
    EXPECT_EQ(source_.callsTo(QStringLiteral("movePlaylistItem")).size(), moves);
}

TEST_F(PlaylistScreenTest, aServerSmartPlaylistOffersNoEditsNoRemovalAndNoReordering) {
    for (const char* raw : {"t1", "t2"}) add(QString::fromLatin1(raw), QStringLiteral("L1"), QString::fromLatin1(raw));
    ks::Playlist playlist = playlistOf(QStringLiteral("p1"), QStringLiteral("Server rules"), {{"e1", "t1"}, {"e2", "t2"}});
    // The source's playlist and the copy given to the page are separate values, so both need the
    // flag.
    source_.allPlaylists.last().smart = true;
    playlist.smart = true;
    open(playlist);
    EXPECT_EQ(page_->kindLabel(), QStringLiteral("Smart playlist"));
    EXPECT_FALSE(page_->canAdd());
    EXPECT_FALSE(page_->canEdit());
    EXPECT_FALSE(page_->canReorder());
    EXPECT_FALSE(shown("renamePlaylist"));
    EXPECT_FALSE(shown("deletePlaylist"));
    EXPECT_FALSE(shown("rowGrip"));
    EXPECT_FALSE(shown("changeCover"));
    EXPECT_FALSE(kstest::menuLine(rowMenu(0), QStringLiteral("Remove from playlist")));
    // With the grips and buttons hidden a user can't reach these two, but the model must refuse
    // them itself. A refused rename does not even open its dialog, as the empty list of questions
    // shows.
    page_->move(0, 1);
    page_->rename();
    EXPECT_TRUE(source_.callsTo(QStringLiteral("movePlaylistItem")).isEmpty());
    EXPECT_TRUE(dialogs_.asked.isEmpty());
}

TEST_F(PlaylistScreenTest, aPlaylistWithRulesIsBroughtUpToThemWhenItOpensAndLocksAdding) {
    add(QStringLiteral("t1"), QStringLiteral("L1"), QStringLiteral("Keep me"));
    add(QStringLiteral("t2"), QStringLiteral("L1"), QStringLiteral("Drop me"));
    SmartRules rules;
    rules.rules = {SmartRule{SmartField::title, SmartOp::contains, QStringLiteral("Keep")}};
    // The playlist starts out with just the track that its rule excludes, while the one that
    // matches is missing. Both a removal and an addition are needed before the page agrees with
    // the rule.
    ks::Playlist playlist = playlistOf(QStringLiteral("p1"), QStringLiteral("Keepers"), {{"e2", "t2"}});
    playlist.summary = QStringLiteral("Words of my own\n") + rules.summary();
    source_.allPlaylists.last().summary = playlist.summary;
    open(playlist);
    // open() returns as soon as the page has left "loading", and the refresh by the rules may
    // still be running then. One row is there from the start, so the count alone proves nothing:
    // it takes the track id to tell t1 from the old t2. The size check comes first because first()
    // needs a row.
    ASSERT_TRUE(kstest::runUntil([&] {
        return !page_->refreshing() && page_->facts().rows.size() == 1 && page_->facts().rows.first().track.id == QStringLiteral("f~t1");
    }));
    EXPECT_EQ(page_->kindLabel(), QStringLiteral("Smart playlist"));
    EXPECT_EQ(page_->descriptionText(), rules.describe());
    EXPECT_TRUE(shown("editRules"));
    EXPECT_TRUE(shown("renamePlaylist"));
    EXPECT_FALSE(page_->canAdd());
    EXPECT_FALSE(shown("rowGrip"));
    EXPECT_FALSE(kstest::menuLine(rowMenu(0), QStringLiteral("Remove from playlist")));

    // When nothing matches any more, the page says how to change the rules.
    SmartRules none;
    none.rules = {SmartRule{SmartField::title, SmartOp::contains, QStringLiteral("Nothing like this")}};
    ks::Playlist nothing = playlistOf(QStringLiteral("p2"), QStringLiteral("Nothing left"), {{"e3", "t2"}});
    nothing.summary = none.summary();
    source_.allPlaylists.last().summary = nothing.summary;
    // The old page and window go before open() is called again. Otherwise the new window would be
    // built while the old one still exists, since the assignment in open() drops the old scene
    // only after the new one is complete.
    delete scene_->item(QStringLiteral("page"));
    scene_.reset();
    open(nothing);
    ASSERT_TRUE(kstest::runUntil([&] { return !page_->refreshing() && page_->pageState() == QStringLiteral("empty"); }));
    EXPECT_EQ(page_->emptyTitle(), QStringLiteral("Nothing matches its rules"));
    EXPECT_EQ(page_->emptyHint(), QStringLiteral("Change them with Edit rules above."));
}

TEST_F(PlaylistScreenTest, theKeysActOnTheSelectedRowsAndAnEmptyPlaylistSaysHowToFillIt) {
    for (const char* raw : {"t1", "t2", "t3"}) add(QString::fromLatin1(raw), QStringLiteral("L1"), QString::fromLatin1(raw));
    const ks::Playlist playlist = playlistOf(QStringLiteral("p1"), QStringLiteral("Keys"), {{"e1", "t1"}, {"e2", "t2"}, {"e3", "t3"}});
    open(playlist);
    page_->trackList()->select(0, false, false);
    // The second argument adds this row to the selection. Row 1 between them stays unselected, so
    // the editor gets f~t1 and f~t3 but not f~t2.
    page_->trackList()->select(2, true, false);
    EXPECT_TRUE(page_->trackList()->key(Qt::Key_E, 0, false));
    ASSERT_EQ(editors_.edited.size(), 1);
    EXPECT_TRUE(editors_.edited.first().endsWith(QStringLiteral("f~t1,f~t3"))) << editors_.edited.first().toStdString();

    const ks::Playlist empty = playlistOf(QStringLiteral("p2"), QStringLiteral("Nothing yet"), {});
    delete scene_->item(QStringLiteral("page"));
    scene_.reset();
    open(empty);
    EXPECT_EQ(page_->pageState(), QStringLiteral("empty"));
    EXPECT_TRUE(shown("playlistEmpty"));
    EXPECT_EQ(page_->emptyTitle(), QStringLiteral("Empty playlist"));
    EXPECT_FALSE(shown("playlistTrackHeader"));
}

TEST_F(PlaylistScreenTest, renamingTakesTheTrimmedNameAndAFailedRenameKeepsTheOldOne) {
    add(QStringLiteral("t1"), QStringLiteral("L1"), QStringLiteral("One"));
    const ks::Playlist playlist = playlistOf(QStringLiteral("p1"), QStringLiteral("Old name"), {{"e1", "t1"}});
    open(playlist);
    // Each rename() that opens the dialog takes its answer from this queue, so the name has to be
    // there before the call.
    dialogs_.names.push_back(QStringLiteral("  New name  "));
    page_->rename();
    ASSERT_TRUE(kstest::runUntil([&] { return page_->title() == QStringLiteral("New name"); }));
    EXPECT_EQ(source_.callsTo(QStringLiteral("renamePlaylist")), (QStringList{"p1, New name, -"}));
    EXPECT_TRUE(dialogs_.asked.first().startsWith(QStringLiteral("name Rename playlist | Old name")));

    source_.failOn(QStringLiteral("renamePlaylist"), QStringLiteral("The server is read-only."), 1);
    dialogs_.names.push_back(QStringLiteral("Third name"));
    page_->rename();
    // The refusal arrives later, so the test waits for its message before it checks that the title
    // is still the one from the first, successful rename.
    ASSERT_TRUE(kstest::runUntil([&] { return toasts_.contains(QStringLiteral("Failed: The server is read-only.")); }));
    EXPECT_EQ(page_->title(), QStringLiteral("New name"));
    // A blank answer does nothing.
    dialogs_.names.push_back(QStringLiteral("   "));
    page_->rename();
    // The third question shows that the dialog was opened and answered. The source still has two
    // calls, the successful one and the refused one, so the blank name was dropped before it got
    // there.
    ASSERT_TRUE(kstest::runUntil([&] { return dialogs_.asked.size() == 3; }));
    EXPECT_EQ(source_.callsTo(QStringLiteral("renamePlaylist")).size(), 2);
}

TEST_F(PlaylistScreenTest, aCoverThatIsTooLargeOrNoPictureIsRefusedWithAMessage) {
    // Set before the page opens, as changing the cover depends on the source saying that it
    // supports covers.
    source_.capabilities.supportsPlaylistCovers = true;
    add(QStringLiteral("t1"), QStringLiteral("L1"), QStringLiteral("One"));
    const ks::Playlist playlist = playlistOf(QStringLiteral("p1"), QStringLiteral("Covers"), {{"e1", "t1"}});
    open(playlist);
    ASSERT_TRUE(page_->coverChangeable());
    // Without a cover the pill shows without hovering.
    ASSERT_TRUE(shown("changeCover"));
    EXPECT_DOUBLE_EQ(scene_->item(QStringLiteral("changeCover"))->opacity(), 1.0);
    // Below the rows, the suggestions block offers to look for artists like these.
    ASSERT_TRUE(kstest::runUntil([&] { return shown("playlistSuggestions"); }));
    EXPECT_TRUE(shown("suggestionOffer"));
    scene_->save(QStringLiteral("playlist_change_cover"));

    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    QFile hugeFile(huge);
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly));
    ASSERT_TRUE(hugeFile.resize(PlaylistScreenModel::coverLimitBytes + 1));
    hugeFile.close();
    page_->changeCover(QUrl::fromLocalFile(huge));
    ASSERT_TRUE(kstest::runUntil([&] { return !toasts_.isEmpty() && !page_->busy(); }));
    EXPECT_EQ(toasts_, (QStringList{"Failed: The picture is larger than 10 MB."}));
    // No call was recorded, so the file was refused before anything was sent to the source.
    EXPECT_TRUE(source_.callsTo(QStringLiteral("setPlaylistCover")).isEmpty());

    const QString picture = dir.filePath(QStringLiteral("cover.png"));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    page_->changeCover(QUrl::fromLocalFile(picture));
    // The first message stays in the list, so the second file is done when there are two.
    ASSERT_TRUE(kstest::runUntil([&] { return toasts_.size() == 2 && !page_->busy(); }));
    EXPECT_EQ(toasts_.last(), QStringLiteral("Cover updated"));
    EXPECT_EQ(source_.callsTo(QStringLiteral("setPlaylistCover")).size(), 1);
}

TEST_F(PlaylistScreenTest, aNamedPipePickedAsTheCoverIsRefusedWhileTheWindowGoesOnDrawing) {
    source_.capabilities.supportsPlaylistCovers = true;
    add(QStringLiteral("t1"), QStringLiteral("L1"), QStringLiteral("One"));
    open(playlistOf(QStringLiteral("p1"), QStringLiteral("Covers"), {{"e1", "t1"}}));
    ASSERT_TRUE(page_->coverChangeable());
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("cover.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // Should the pipe be opened on the UI thread, nothing would ever end the wait: after 10 s a
    // writer opens it and goes, so that the test can fail instead of hanging.
    std::mutex mutex;
    // The mutex guards done and rescued, which both threads use. The wait checks done itself, so a
    // notification sent before the thread starts to wait is not lost.
    std::condition_variable ended;
    bool done = false;
    bool rescued = false;
    std::thread writer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (ended.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
        rescued = true;
        lock.unlock();
        // O_NONBLOCK keeps this thread from getting stuck: with no reader on the pipe, open()
        // fails at once instead of waiting for one. If a reader is stuck, the open succeeds and
        // frees it, and the close then gives it the end of the file.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    const auto endWriter = [&] {
        {
            // The lock must be given up before the join. The writer needs the mutex to come out of
            // its wait, so joining while holding it would leave both threads waiting for each
            // other.
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_all();
        if (writer.joinable()) writer.join();
    };

    page_->changeCover(QUrl::fromLocalFile(pipe));
    // The window still draws, and the user is told why the file was not taken.
    scene_->waitForFrame();
    // The limit of 15 s is longer than the writer's 10 s, so a blocked page would be freed within
    // the wait. The result is kept in a variable because the thread has to be joined before any
    // ASSERT can leave the test: destroying a std::thread that is still joinable ends the program.
    const bool told = kstest::runUntil([&] { return !toasts_.isEmpty() && !page_->busy(); }, std::chrono::seconds(15));
    endWriter();
    ASSERT_TRUE(told);
    // Read without the lock, which is fine here because the writer has been joined.
    EXPECT_FALSE(rescued) << "the pipe was opened where it held the window";
    EXPECT_EQ(toasts_, (QStringList{"Failed: “cover.png” is not an ordinary file, so it can’t be a cover."}));
    EXPECT_TRUE(source_.callsTo(QStringLiteral("setPlaylistCover")).isEmpty());
}

TEST_F(PlaylistScreenTest, aFailedReadReplacesThePageWithTheError) {
    add(QStringLiteral("t1"), QStringLiteral("L1"), QStringLiteral("One"));
    const ks::Playlist playlist = playlistOf(QStringLiteral("p1"), QStringLiteral("Unreachable"), {{"e1", "t1"}});
    // Set up before the page opens, because opening is what starts the read.
    source_.failOn(QStringLiteral("playlistItems"), QStringLiteral("The server is not answering."));
    open(playlist);
    EXPECT_EQ(page_->pageState(), QStringLiteral("failed"));
    EXPECT_TRUE(shown("playlistFailed"));
    EXPECT_FALSE(shown("playlistHero"));
    EXPECT_TRUE(page_->countLine().isEmpty());
    scene_->save(QStringLiteral("playlist_failed"));
}

TEST_F(PlaylistScreenTest, aPlaylistDeletedElsewhereTakesTheShellHomeAfterTheStoreReloads) {
    add(QStringLiteral("t1"), QStringLiteral("L1"), QStringLiteral("One"));
    const ks::Playlist playlist = playlistOf(QStringLiteral("p1"), QStringLiteral("Soon gone"), {{"e1", "t1"}});
    // The store has to know the playlist first, so that the later reload without it is a loss and
    // not just a playlist that was never listed.
    run(playlists_.load(*combined_));
    tree_.give(QStringLiteral("AppSettings"), &settings_);
    scene_ = std::make_unique<QmlScene>(shellScene, QSize(1300, 860), [this](QQmlEngine& engine) {
        // setContextProperty() takes no ownership, so tree_ has to outlive the scene. tree_ is
        // declared after scene_ and would be destroyed before it, which is why TearDown() resets
        // the scene explicitly.
        engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree_);
        engine.rootContext()->setContextProperty(QStringLiteral("screens"), new ScreenComponents(engine, &engine));
    });
    scene_->root()->setSize(QSizeF(1300, 860));
    auto* navigator = scene_->root()->property("navigator").value<ShellNavigator*>();
    auto* shell = scene_->root()->findChild<LibraryShellModel*>();
    ASSERT_TRUE(navigator && shell && shell->pages());
    // The shell builds its own LibraryPages and does not use pages_. It is given the fixture's
    // context before the playlist is opened, so that the page reads from the same source and
    // stores as the test.
    shell->pages()->useContext(context());
    navigator->openPlaylist(playlistMap(playlist));
    // The page is looked up again on each call, because the stack's current item changes as the
    // shell navigates. The result is null while the top page is not a playlist page.
    const auto topPage = [&]() -> PlaylistScreenModel* {
        auto* shownPage = scene_->item(QStringLiteral("pageStack"))->property("currentItem").value<QQuickItem*>();
        return shownPage ? shownPage->findChild<PlaylistScreenModel*>(QStringLiteral("playlistPage")) : nullptr;
    };
    ASSERT_TRUE(kstest::runUntil([&] { return topPage() && topPage()->pageState() == QStringLiteral("ready"); }));
    EXPECT_EQ(navigator->playlistIdText(), playlist.id);

    source_.allPlaylists.clear();
    // The playlist is gone from the source, but the shell learns of it through the store, so the
    // store is made to load a second time.
    run(playlists_.load(*combined_, true));
    ASSERT_TRUE(kstest::runUntil([&] { return navigator->playlistIdText().isEmpty(); }));
    EXPECT_EQ(navigator->sectionName(), toString(shell->homeOrStart()));
}

TEST_F(PlaylistScreenTest, aRowShownWhileTheWindowPresentsTwoFramesAtOnceIsStillScrolledTo) {
    // Under a threaded render loop the window can tell of two presented frames before the page
    // gets to run; the wait for the next frame must take the first and shrug off the second.
    QList<std::pair<QString, QString>> entries;
    for (int i = 0; i < 80; ++i) {
        const QString raw = QStringLiteral("t%1").arg(i);
        add(raw, QStringLiteral("L1"), raw);
        entries.append({QStringLiteral("e%1").arg(i), raw});
    }
    open(playlistOf(QStringLiteral("p1"), QStringLiteral("Long"), entries));
    auto* rows = scene_->item(QStringLiteral("playlistRows"));
    ASSERT_TRUE(rows);
    // The list is at its top when contentY equals originY. The two are compared with each other
    // because the origin of a Qt Quick list need not be zero.
    ASSERT_EQ(rows->property("contentY").toDouble(), rows->property("originY").toDouble());

    page_->show(70);
    // Both signals are sent in a row, with no return to the event loop between them, which
    // imitates two frames reported before the page gets its turn.
    Q_EMIT scene_->window().frameSwapped();
    Q_EMIT scene_->window().frameSwapped();
    // Row 70 of 80 lies far below a window 760 high, so a scroll of more than 1000 shows that the
    // list really went there and was not just nudged.
    EXPECT_TRUE(kstest::runUntil([&] { return rows->property("contentY").toDouble() > rows->property("originY").toDouble() + 1000; }));
    EXPECT_TRUE(scene_->waitForFrame());
}

} // namespace
