// The artwork picker over a real artwork finder: searches made of parts that answer, fail or hang
// as the case needs, downloads and sizes read by the finder from a picture server on 127.0.0.1,
// and the editor taking the picked picture with its credit.
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/ui/info/artwork_picker_model.h"
#include "app/ui/info/metadata_edit_session.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "app/ui/settings/settings_readouts.h"

#include "tests/app/artwork/artwork_services_fixture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QQuickItem>
#include <QTimer>

#include <QCoroTimer>

namespace {

using app::ArtworkCandidates;
using app::ArtworkPart;
using app::ArtworkPickerModel;
using app::ArtworkPickRequest;
using app::ArtworkSearch;
using app::ArtworkSearchError;
using ks::ArtworkCandidate;
using ks::ItemKind;
using kstest::TestHttpServer;

// Small enough to send quickly, and the size is known to the tests: a 40 × 30 picture must be
// reported as "40 × 30".
QByteArray pngOf(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(200, 90, 40));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter(&out, "png").write(picture);
    return bytes;
}

// How many hanging parts are still waiting on their timer. It goes up before the wait and down
// after it, and the fixture does not finish while it is above zero.
int hanging = 0;

// How one part of a made search ends.
enum class Ends { finds, findsLater, findsNothing, failsToConnect, fails, hangs };

// What found holds matters only for finds and findsLater; the other ends ignore it.
struct PartPlan {
    QString name;
    Ends ends = Ends::finds;
    ArtworkCandidates found;
};

// The plan is taken by value so that the coroutine has its own copy through its waits. An error
// thrown here is kept in the task and comes out where the search awaits the part.
QCoro::Task<ArtworkCandidates> runPart(PartPlan plan) {
    switch (plan.ends) {
    case Ends::finds: co_return plan.found;
    case Ends::findsLater: {
        // After the dialog is up, as an answer from the network comes.
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(300);
        co_await wait;
        co_return plan.found;
    }
    case Ends::findsNothing: co_return ArtworkCandidates{};
    case Ends::failsToConnect: throw ArtworkSearchError::unreachable();
    case Ends::fails: throw ArtworkSearchError(QStringLiteral("The answer could not be read."), false);
    case Ends::hangs: {
        // Long enough for the test to stop it; the fixture waits for it to end.
        ++hanging;
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(1'500);
        co_await wait;
        --hanging;
        co_return ArtworkCandidates{};
    }
    }
    co_return ArtworkCandidates{};
}

// Gives each test a picker whose searches are planned by the test while downloads go through the
// real finder to a local server. Building an ArtworkPickerModel starts a search at once if online
// search is on and the request can be searched, which is why the tests rarely call search().
class ArtworkPickerTest : public ::testing::Test {
protected:
    // Online search is turned on here, before a test builds its picker. The "/full/gone.png" route
    // exists to make a download fail with 404.
    ArtworkPickerTest() {
        pictures.route("GET", "/full/harbour.png", TestHttpServer::Reply::text(png, "image/png"));
        pictures.route("GET", "/full/other.png", TestHttpServer::Reply::text(png, "image/png"));
        pictures.route("GET", "/full/gone.png", TestHttpServer::Reply::withStatus(404));
        runTaskOn(settings.setFindArtworkOnline(true));
    }
    // This runs before the members are destroyed, so parts that still wait can end while the
    // servers and the settings exist. Five seconds leave ample room for the 1.5 seconds of a
    // hanging part.
    ~ArtworkPickerTest() override { kstest::runUntil([] { return hanging == 0; }, std::chrono::seconds(5)); }

    static void runTaskOn(QCoro::Task<void> task) { kstest::runTask(std::move(task)); }

    // The picture and its thumbnail get different addresses on the same server, so that requests
    // for them can be told apart. A sized candidate claims 1200 × 1200 although the served picture
    // is 40 × 30; a tile that shows 1200 × 1200 therefore took the size from the candidate and did
    // not read the file.
    ArtworkCandidate candidate(const QString& provider, const QString& path, std::optional<QString> credit = std::nullopt,
                               bool sized = false) const {
        ArtworkCandidate made;
        made.provider = provider;
        made.thumbUri = pictures.url(QStringLiteral("/thumb") + path);
        made.uri = pictures.url(QStringLiteral("/full") + path);
        made.caption = QStringLiteral("Harbour Lights · 2019");
        made.credit = std::move(credit);
        if (sized) {
            made.width = 1200;
            made.height = 1200;
        }
        return made;
    }

    // The picker's finder: searches made of the planned parts, the rest the real finder's.
    ArtworkPickerModel::Finder finder(QList<PartPlan> plans) {
        // Starts from the real finder and replaces just the two ways to search, so downloads and
        // the reading of sizes stay real.
        ArtworkPickerModel::Finder made = ArtworkPickerModel::finderOf(*world.finder);
        // Shared by both kinds of search and counts each one started. It keeps its own copy of the
        // plans, because it runs long after finder() has returned, but it points to the fixture,
        // which has to outlive the picker.
        const auto start = [this, plans] {
            ++searches;
            QList<ArtworkPart> parts;
            // Each run function copies its plan, as it may be called after this loop has ended.
            for (const PartPlan& plan : plans)
                parts.append(ArtworkPart{.name = plan.name, .tier = 0, .run = [plan] { return runPart(plan); }});
            return std::make_unique<ArtworkSearch>(parts, std::make_shared<app::ArtworkStop>(), world.clock);
        };
        // Notes what the picker asked for. The words in angle brackets stand in for an album that
        // was not given and for a background search, so that one list of two strings can tell the
        // kinds apart.
        made.search = [start](std::optional<QString> album, QString artist) {
            asked = {album.value_or(QStringLiteral("<none>")), artist};
            return start();
        };
        made.searchBackgrounds = [start](QString artist) {
            asked = {QStringLiteral("<background>"), artist};
            return start();
        };
        return made;
    }

    static ArtworkPickRequest cover() {
        return {.artist = QStringLiteral("The Quiet Lanterns"), .kind = ItemKind::album,
                .album = QStringLiteral("Harbour Lights"), .background = false};
    }

    // Being static, this keeps its value from one test to the next, so it says something only
    // after the current test has started a search of its own.
    inline static QStringList asked;
    kstest::ArtworkServers servers;
    // Built from servers and therefore declared after it.
    kstest::ArtworkFinderWorld world{servers};
    TestHttpServer pictures;
    QByteArray png = pngOf({40, 30});
    app::AppSettings settings;
    int searches = 0;
};

// With the setting off the picker neither searches when it is built nor when the setting changes
// elsewhere; it starts through its own turnOn().
TEST_F(ArtworkPickerTest, whileOnlineSearchIsOffNothingIsSearchedUntilItIsTurnedOn) {
    runTaskOn(settings.setFindArtworkOnline(false));
    ArtworkPickerModel picker(finder({{QStringLiteral("Apple Music"), Ends::findsNothing}}), settings, cover());
    EXPECT_FALSE(picker.online());
    EXPECT_FALSE(picker.started());
    EXPECT_EQ(searches, 0);
    // No browser here, so Spotify is not named.
    EXPECT_EQ(picker.offHelp(), app::findArtworkOnlineHelp(false));
    EXPECT_EQ(picker.title(), QStringLiteral("Find artwork"));
    EXPECT_EQ(picker.subtitle(), QStringLiteral("Album covers for Harbour Lights"));
    // Turned on elsewhere: the fields show and nothing starts by itself.
    runTaskOn(settings.setFindArtworkOnline(true));
    EXPECT_TRUE(picker.online());
    EXPECT_EQ(searches, 0);
    // Off again, so that turnOn() has something to change.
    runTaskOn(settings.setFindArtworkOnline(false));
    // Changes the setting and starts the search, which may take a few turns of the event loop, so
    // the test waits for started() before it looks at what was asked.
    picker.turnOn();
    ASSERT_TRUE(kstest::runUntil([&] { return picker.started(); }));
    EXPECT_TRUE(settings.findArtworkOnline());
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Harbour Lights"), QStringLiteral("The Quiet Lanterns")}));
}

// Names made only of spaces count as missing. For an album cover both names are needed, and one
// blank is enough to stop the search when the picker is built and when search() is called
// outright.
TEST_F(ArtworkPickerTest, aBlankArtistOrAlbumSearchesNothing) {
    for (const auto& [artist, album] : {std::pair{QStringLiteral("  "), QStringLiteral("Harbour Lights")},
                                        std::pair{QStringLiteral("The Quiet Lanterns"), QStringLiteral(" ")}}) {
        ArtworkPickerModel picker(finder({}), settings, {.artist = artist, .kind = ItemKind::album, .album = album});
        EXPECT_FALSE(picker.canSearch()) << artist.toStdString() << "/" << album.toStdString();
        picker.search();
        EXPECT_FALSE(picker.started());
    }
    // Had either picker started a search, the count would show it even though its finder has no
    // parts.
    EXPECT_EQ(searches, 0);
    // An artist's photo takes no album.
    ArtworkPickerModel photos(finder({{QStringLiteral("Apple Music"), Ends::findsNothing}}), settings,
                              {.artist = QStringLiteral("Ines Marlowe"), .kind = ItemKind::artist});
    EXPECT_TRUE(photos.started());
    EXPECT_EQ(photos.subtitle(), QStringLiteral("Photos of Ines Marlowe"));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("<none>"), QStringLiteral("Ines Marlowe")}));
}

// Two things are in the way at once here, the switched-off service and the missing browser, which
// shows which of the two reasons the picker gives.
TEST_F(ArtworkPickerTest, withoutABrowserABackgroundIsNotSearchedAndSaysWhy) {
    runTaskOn(settings.setFindArtworkOnSpotify(false));
    ArtworkPickerModel picker(finder({}), settings,
                              {.artist = QStringLiteral("Ines Marlowe"), .kind = ItemKind::artist, .background = true});
    // The browser comes before the switch.
    EXPECT_EQ(picker.backgroundReason(),
              QStringLiteral("Backgrounds are searched for on Spotify, which needs Chrome, Edge, Brave or Chromium installed."));
    EXPECT_EQ(picker.title(), QStringLiteral("Find a background"));
    EXPECT_EQ(picker.subtitle(), QStringLiteral("Wide photos of Ines Marlowe"));
    // Tiles for backgrounds have a width suited to wide photos.
    EXPECT_EQ(picker.tileWidth(), 260);
    EXPECT_FALSE(picker.started());
    EXPECT_EQ(searches, 0);
}

// The message depends on how all the parts ended. In "two failed" the services that failed are
// named in the order of the parts, and YouTube Music, which answered with nothing, is left out.
// The message about the connection needs every part to be unreachable. Trying again is offered in
// all cases but the first, where every service did answer.
TEST_F(ArtworkPickerTest, aSearchThatEndsWithNothingSaysWhy) {
    struct Case {
        const char* name;
        QList<PartPlan> parts;
        bool stop = false;
        QString message;
        bool retry = false;
    };
    const QString label = QStringLiteral("The Quiet Lanterns · Harbour Lights");
    const std::vector<Case> cases{
        {"nothing", {{"Apple Music", Ends::findsNothing}, {"MusicBrainz", Ends::findsNothing}}, false,
         QStringLiteral("Nothing found for “%1”. Check the spelling, or try a shorter name.").arg(label), false},
        {"two failed", {{"Apple Music", Ends::fails}, {"YouTube Music", Ends::findsNothing}, {"MusicBrainz", Ends::failsToConnect}},
         false, QStringLiteral("Nothing found for “%1”. Apple Music and MusicBrainz could not be searched.").arg(label), true},
        {"all unreachable", {{"Apple Music", Ends::failsToConnect}, {"MusicBrainz", Ends::failsToConnect}}, false,
         QStringLiteral("Could not reach the artwork services. Check your connection."), true},
        {"stopped", {{"Apple Music", Ends::hangs}}, true,
         QStringLiteral("Stopped before anything was found for “%1”.").arg(label), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArtworkPickerModel picker(finder(c.parts), settings, cover());
        // The search began when the picker was built and its only part hangs, so it must still be
        // running here, with that part's name shown.
        if (c.stop) {
            EXPECT_TRUE(picker.running());
            EXPECT_TRUE(picker.showsSearching());
            EXPECT_EQ(picker.searchingNames(), QStringLiteral("Apple Music"));
            picker.stop();
        }
        ASSERT_TRUE(kstest::runUntil([&] { return !picker.running(); }));
        EXPECT_EQ(picker.message(), c.message);
        EXPECT_EQ(picker.offersRetry(), c.retry);
        EXPECT_TRUE(picker.tiles().isEmpty());
    }
}

// The first candidate brings its size and a credit, the second brings neither. This shows both
// ways a tile gets its size and, for the first, the credit in the footer and in the picked result.
TEST_F(ArtworkPickerTest, tilesShowTheirSizesAndAChosenOneIsDownloadedOnce) {
    const QString credit = QStringLiteral("Photo by Ana Reyes, CC BY 4.0");
    ArtworkPickerModel picker(finder({{"Apple Music", Ends::finds, {candidate("Apple Music", "/harbour.png", credit, true)}},
                                      {"MusicBrainz", Ends::finds, {candidate("Cover Art Archive", "/other.png")}}}),
                              settings, cover());
    ASSERT_TRUE(kstest::runUntil([&] { return !picker.running() && picker.tiles().size() == 2; }));
    // The carried size comes at once; the other is read from the file's start.
    ASSERT_TRUE(kstest::runUntil([&] { return picker.tiles().at(1).toMap().value("size") != QStringLiteral("…"); }));
    EXPECT_EQ(picker.tiles().at(0).toMap().value("size"), QStringLiteral("1200 × 1200"));
    EXPECT_EQ(picker.tiles().at(1).toMap().value("size"), QStringLiteral("40 × 30"));
    EXPECT_EQ(picker.tiles().at(0).toMap().value("accessible"), QStringLiteral("Apple Music, Harbour Lights · 2019"));
    // Nothing is chosen by itself, even once all the tiles are there.
    EXPECT_FALSE(picker.canUse());
    picker.choose(0);
    EXPECT_TRUE(picker.tiles().at(0).toMap().value("chosen").toBool());
    EXPECT_EQ(picker.footerText(), credit + QStringLiteral(". Credit the author if you share it."));
    // Forgets what was requested while sizes were read, so that the count below covers just the
    // download.
    pictures.clearRequests();
    bool finished = false;
    QObject::connect(&picker, &ArtworkPickerModel::finished, [&] { finished = true; });
    picker.use();
    EXPECT_EQ(picker.useLabel(), QStringLiteral("Downloading…"));
    // A second press during the download must not start another one; the single request counted
    // below proves it.
    picker.use();
    picker.choose(1); // tiles do nothing while downloading
    ASSERT_TRUE(kstest::runUntil([&] { return finished; }));
    EXPECT_EQ(pictures.requestsFor(QStringLiteral("/full/harbour.png")).size(), 1);
    ASSERT_TRUE(picker.picked());
    EXPECT_EQ(picker.picked()->bytes, png);
    EXPECT_EQ(picker.picked()->candidate.credit, credit);
}

// The server answers 404 for this picture. The tile stays chosen and can be used again, so the
// user can retry without choosing anew.
TEST_F(ArtworkPickerTest, aFailedDownloadKeepsTheChoiceAndShowsWhyUntilTheNextTry) {
    ArtworkPickerModel picker(finder({{"Apple Music", Ends::finds, {candidate("Apple Music", "/gone.png")}}}), settings, cover());
    ASSERT_TRUE(kstest::runUntil([&] { return picker.tiles().size() == 1; }));
    picker.choose(0);
    picker.use();
    ASSERT_TRUE(kstest::runUntil([&] { return !picker.downloading(); }));
    EXPECT_EQ(picker.footerText(), QStringLiteral("The image could not be downloaded (404)."));
    EXPECT_TRUE(picker.footerIsError());
    // The choice survived the failure, yet nothing was picked: picked() is filled by a finished
    // download alone.
    EXPECT_TRUE(picker.canUse());
    EXPECT_FALSE(picker.picked());
    // A new search clears the choice and the error.
    picker.search();
    // Read directly after search() without waiting, so the choice and the error have to be cleared
    // before that call returns.
    EXPECT_FALSE(picker.footerIsError());
    EXPECT_FALSE(picker.canUse());
}

TEST_F(ArtworkPickerTest, aDownloadEndingAfterTheDialogClosedGivesNothing) {
    TestHttpServer::Reply slow = TestHttpServer::Reply::text(png, "image/png");
    // Long enough for close() to come before the answer.
    slow.delayMs = 300;
    pictures.route("GET", "/full/slow.png", slow);
    ArtworkPickerModel picker(finder({{"Apple Music", Ends::finds, {candidate("Apple Music", "/slow.png")}}}), settings, cover());
    ASSERT_TRUE(kstest::runUntil([&] { return picker.tiles().size() == 1; }));
    picker.choose(0);
    picker.use();
    picker.close();
    // The condition is never true, so this just keeps the event loop going for 800 ms. The answer,
    // delayed by 300 ms, arrives well within that time and has to be ignored.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(800));
    EXPECT_FALSE(picker.picked());
    EXPECT_TRUE(picker.downloading()); // nothing changes once closed
}

// The editor hands the picker what the item holds and what is typed, and takes the picked
// picture as its pending one with the credit.
class EditorFindsOnlineTest : public ::testing::Test {
protected:
    // The source can set artwork for albums and artists but not for tracks. Art found while
    // editing a track is therefore meant for its album, which is the kind the test expects in the
    // request.
    void SetUp() override {
        server.libraryList = {library};
        server.capabilities.editableFields[ItemKind::track] = {ks::MetadataField::title, ks::MetadataField::artist,
                                                               ks::MetadataField::album};
        server.capabilities.editableFields[ItemKind::album] = {ks::MetadataField::title};
        server.capabilities.setsArtwork = {ItemKind::album, ItemKind::artist};
        combined.setSources(nullptr, {{QStringLiteral("s"), &server}});
    }
    // The combined backend lets go of the server while both still exist.
    void TearDown() override { combined.setSources(nullptr, {}); }

    // Gives the id that the combined backend would use for an item of this server.
    static QString id(const char* raw) { return app::CombinedBackend::tag(QStringLiteral("s"), QString::fromUtf8(raw)); }

    // The picker is replaced by a function that records the request and returns whatever answer
    // holds. An empty answer stands for a dialog that was closed without a pick.
    std::unique_ptr<app::MetadataEditSession> session(const app::EditTarget& target) {
        app::MetadataEditSession::Services services;
        services.library = &combined;
        services.pickArtwork = [this](ArtworkPickRequest request) -> QCoro::Task<std::optional<app::PickedArtwork>> {
            requests.append(request);
            if (!answer) co_return std::nullopt;
            std::optional<app::PickedArtwork> copy = answer;
            co_return copy;
        };
        return std::make_unique<app::MetadataEditSession>(services, target);
    }

    ks::Library library{QStringLiteral("lib"), QStringLiteral("Music")};
    kstest::FakeBackend server{QStringLiteral("jellyfin:1"), QStringLiteral("Home server")};
    app::CombinedBackend combined;
    QList<ArtworkPickRequest> requests;
    std::optional<app::PickedArtwork> answer;
};

TEST_F(EditorFindsOnlineTest, theTrackAsTypedIsSearchedAndThePickIsPendingWithItsCredit) {
    ks::Track track;
    track.id = id("t1");
    track.title = QStringLiteral("Song");
    track.albumId = id("a1");
    track.albumTitle = QStringLiteral("Harbour Lights");
    track.artistName = QStringLiteral("The Quiet Lanterns");
    // The track is made by hand and does not come out of the combined backend, so its library id
    // has to be tagged here.
    track.library = {app::CombinedBackend::tag(QStringLiteral("s"), library.id), library.name};
    auto editor = session(app::EditTarget::ofTrack(track));
    ASSERT_TRUE(editor->canSetArt());
    ASSERT_TRUE(editor->findsOnline());
    // Just the first name of a list goes to the search, without its outer spaces: " Ines Marlowe;
    // The Quiet Lanterns " becomes "Ines Marlowe". The album typed as blanks falls back to the
    // title the track already has.
    editor->setText(ks::MetadataField::artist, QStringLiteral(" Ines Marlowe; The Quiet Lanterns "));
    editor->setText(ks::MetadataField::album, QStringLiteral("  "));
    // Closed with nothing: nothing changes.
    kstest::runTask(editor->findArt());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].artist, QStringLiteral("Ines Marlowe"));
    EXPECT_EQ(requests[0].album, QStringLiteral("Harbour Lights"));
    EXPECT_EQ(requests[0].kind, ItemKind::album);
    EXPECT_FALSE(editor->art().pending());

    ArtworkCandidate picked;
    picked.credit = QStringLiteral("Photo by Ana Reyes");
    // From here on the replaced picker answers with a real picture, which the editor holds as
    // pending without saving it.
    answer = app::PickedArtwork{pngOf({12, 12}), picked};
    kstest::runTask(editor->findArt());
    ASSERT_TRUE(editor->newArt());
    EXPECT_EQ(*editor->newArt(), answer->bytes);
    EXPECT_EQ(editor->art().credit, QStringLiteral("Photo by Ana Reyes"));

    // A pick that is no picture is refused as a file would be.
    answer->bytes = "not a picture";
    kstest::runTask(editor->findArt());
    EXPECT_EQ(editor->error(), QStringLiteral("That file is not an image Kestrand can read."));
    // The refused pick leaves the earlier picture's credit alone; only the error is new.
    EXPECT_EQ(editor->art().credit, QStringLiteral("Photo by Ana Reyes"));
}

// The picker's dialog in a real window: the off notice, the tiles while a service still answers,
// the nothing-found message, a failed download in the footer, and the picture answered once
// "Use this image" downloaded it. Each screen is saved under build/screenshots/.
class ArtworkPickerScreenTest : public ArtworkPickerTest {
protected:
    ArtworkPickerScreenTest() {
        // Answers any path under "/thumb/", so that every candidate has a thumbnail, including the
        // one whose full picture is missing.
        pictures.routeUnder("GET", "/thumb/", [this](const TestHttpServer::Request&) {
            return TestHttpServer::Reply::text(pngOf({300, 300}), "image/png");
        });
        view = std::make_unique<kstest::QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 900; height: 760
    color: Fx.base
    Item { objectName: "anchor"; anchors.fill: parent }
}
)"), QSize(900, 760));
        dialogs = std::make_unique<app::QuickLibraryDialogs>(view->item(QStringLiteral("anchor")));
    }

    // What became of the dialog. done tells a dialog closed without a pick, where picked is empty,
    // from one that is still open.
    struct Shown {
        bool done = false;
        std::optional<app::PickedArtwork> picked;
    };
    // Waits for the dialog's answer beside the test. Both arguments are taken by value, so the
    // shared state lives until the dialog has ended even if the test has returned already.
    static QCoro::Task<void> showing(QCoro::Task<std::optional<app::PickedArtwork>> task, std::shared_ptr<Shown> shown) {
        shown->picked = co_await std::move(task);
        shown->done = true;
    }
    std::shared_ptr<Shown> open(QList<PartPlan> plans, ArtworkPickRequest request) {
        return openWith(finder(std::move(plans)), std::move(request));
    }
    // Opens the dialog and returns once it is fully faded in; the task is not kept and goes on by
    // itself. The test then works the dialog with clicks and watches done in the returned state.
    std::shared_ptr<Shown> openWith(ArtworkPickerModel::Finder searches, ArtworkPickRequest request) {
        auto shown = std::make_shared<Shown>();
        showing(ArtworkPickerModel::show(std::move(searches), settings,
                                         [this](QString file, QVariantMap properties) {
                                             return dialogs->show(std::move(file), std::move(properties));
                                         },
                                         std::move(request)),
                shown);
        EXPECT_TRUE(kstest::runUntil([&] {
            const QList<QQuickItem*> content = view->items(QStringLiteral("dialogContent"));
            return !content.isEmpty() && content.last()->opacity() >= 1 && view->item(QStringLiteral("artworkPicker"));
        }));
        return shown;
    }
    // False for an item that is hidden and also for one that does not exist, so a test need not
    // know which of the two the dialog does.
    bool shows(const QString& name) {
        QQuickItem* item = view->item(name);
        return item && item->isVisible();
    }
    QString textOf(const QString& name) { return view->property(name, "text").toString(); }
    void press(const QString& name) {
        QQuickItem* item = view->item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        view->click(view->centreOf(item));
    }
    void saveScreen(const QString& name) {
        view->waitForFrame();
        view->save(name);
    }

    // Declared before dialogs, so the window outlives the object that was given one of its items.
    std::unique_ptr<kstest::QmlScene> view;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
};

// One service is unreachable, one answers with nothing and one gives an unreadable answer. The
// message names the first and the last together, as both could not be searched, whichever way they
// failed.
TEST_F(ArtworkPickerScreenTest, theOffNoticeTurnsSearchOnAndNothingFoundSaysSo) {
    runTaskOn(settings.setFindArtworkOnline(false));
    const auto shown = open({{"Apple Music", Ends::failsToConnect}, {"YouTube Music", Ends::findsNothing},
                             {"MusicBrainz", Ends::fails}},
                            cover());
    EXPECT_EQ(textOf(QStringLiteral("pickerTitle")), QStringLiteral("Find artwork"));
    EXPECT_TRUE(shows(QStringLiteral("pickerOff")));
    EXPECT_FALSE(shows(QStringLiteral("pickerArtist")));
    EXPECT_EQ(textOf(QStringLiteral("pickerOffHelp")), app::findArtworkOnlineHelp(false));
    saveScreen(QStringLiteral("artwork_picker_off"));
    press(QStringLiteral("pickerTurnOn"));
    // Pressing the button turns the setting on and runs the whole search, so the test waits for
    // the final message.
    ASSERT_TRUE(kstest::runUntil([&] { return shows(QStringLiteral("pickerMessage")); }));
    EXPECT_TRUE(settings.findArtworkOnline());
    EXPECT_FALSE(shows(QStringLiteral("pickerOff")));
    EXPECT_EQ(textOf(QStringLiteral("pickerMessage")),
              QStringLiteral("Nothing found for “The Quiet Lanterns · Harbour Lights”. Apple Music and MusicBrainz could "
                             "not be searched."));
    EXPECT_TRUE(shows(QStringLiteral("pickerRetry")));
    saveScreen(QStringLiteral("artwork_picker_nothing_found"));
    // Closing the dialog has to end the waiting task too, with no picture.
    press(QStringLiteral("pickerClose"));
    ASSERT_TRUE(kstest::runUntil([&] { return shown->done; }));
    EXPECT_FALSE(shown->picked);
}

TEST_F(ArtworkPickerScreenTest, aChosenTileIsDownloadedAndAnsweredWithItsCredit) {
    const QString credit = QStringLiteral("Photo by Ana Reyes, CC BY-SA 4.0");
    // A caption with markup, an entity and far more text than a tile can hold. How it is drawn is
    // seen in the saved screens; no check here reads it.
    const QString hostile = QStringLiteral("<b>Not bold</b> &amp; ") + QStringLiteral("A very long caption, ").repeated(14);
    ArtworkCandidate odd = candidate(QStringLiteral("مكتبة الصور"), "/gone.png");
    odd.caption = hostile;
    const auto shown = open({{"Apple Music", Ends::finds, {candidate("Apple Music", "/harbour.png", credit, true), odd}},
                             {"MusicBrainz", Ends::hangs}},
                            cover());
    // The second tile is there while MusicBrainz still hangs: pictures show as they are found, not
    // when the search is over.
    ASSERT_TRUE(kstest::runUntil([&] { return shows(QStringLiteral("pickerTile_1")); }));
    EXPECT_TRUE(shows(QStringLiteral("pickerSearching")));
    EXPECT_EQ(textOf(QStringLiteral("pickerSearchingNames")), QStringLiteral("MusicBrainz"));
    EXPECT_TRUE(shows(QStringLiteral("pickerStop")));
    // While a search runs, Stop is shown in place of Search; the two change places again once it
    // is stopped below.
    EXPECT_FALSE(shows(QStringLiteral("pickerSearch")));
    EXPECT_FALSE(view->property(QStringLiteral("pickerUse"), "actionable").toBool());
    // Thumbnails load from the picture server.
    ASSERT_TRUE(kstest::runUntil([&] { return !pictures.requestsFor(QStringLiteral("/thumb/harbour.png")).isEmpty(); }));
    // A request seen by the server does not mean that the thumbnail has been drawn, so the window
    // gets another 300 ms before the screen is saved.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
    saveScreen(QStringLiteral("artwork_picker_searching"));

    // A failed download shows in the footer and keeps the dialog open.
    press(QStringLiteral("pickerTile_1"));
    press(QStringLiteral("pickerUse"));
    ASSERT_TRUE(kstest::runUntil([&] { return textOf(QStringLiteral("pickerFooter")) == QStringLiteral("The image could not be downloaded (404)."); }));
    press(QStringLiteral("pickerStop"));
    ASSERT_TRUE(kstest::runUntil([&] { return !shows(QStringLiteral("pickerSearching")); }));
    EXPECT_TRUE(shows(QStringLiteral("pickerSearch")));
    saveScreen(QStringLiteral("artwork_picker_download_failed"));

    press(QStringLiteral("pickerTile_0"));
    // Choosing another tile leaves the earlier error in the footer; it goes when the next download
    // is tried.
    EXPECT_EQ(textOf(QStringLiteral("pickerFooter")), QStringLiteral("The image could not be downloaded (404)."));
    press(QStringLiteral("pickerUse"));
    ASSERT_TRUE(kstest::runUntil([&] { return shown->done; }));
    ASSERT_TRUE(shown->picked);
    EXPECT_EQ(shown->picked->bytes, png);
    EXPECT_EQ(shown->picked->candidate.credit, credit);
    EXPECT_TRUE(kstest::runUntil([&] { return view->item(QStringLiteral("artworkPicker")) == nullptr; }));
}

// Searches whose last answer comes after the dialog opened, among them the real finder's with no
// service reachable: the dialog leaves "Searching…" for what the search ended with, by itself or
// by Stop.
TEST_F(ArtworkPickerScreenTest, theDialogShowsHowASearchEnded) {
    struct Case {
        const char* name;
        // A function and not a finished finder, so that each case sets up its own just before its
        // dialog opens. The first case takes servers down when it is called, which must not happen
        // while the list is being written.
        std::function<ArtworkPickerModel::Finder()> finder;
        bool pressStop = false;
        QString message; // empty: the pictures show instead
        int tiles = 0;
    };
    // Held outside the loop because the finder made from it is still in use while the dialog is
    // open.
    std::unique_ptr<kstest::ArtworkFinderWorld> live;
    const auto unreachable = [&] {
        // These three stay down for the cases that follow. That does no harm, as those use planned
        // searches and the picture server is not among the three.
        for (TestHttpServer* server : {&servers.musicBrainz, &servers.appleSearch, &servers.youTube}) server->goDown();
        live = std::make_unique<kstest::ArtworkFinderWorld>(servers);
        return ArtworkPickerModel::finderOf(*live->finder);
    };
    const std::vector<Case> cases{
        {"no service can be reached", unreachable, false,
         QStringLiteral("Could not reach the artwork services. Check your connection."), 0},
        {"pictures found",
         [&] {
             return finder({{"Apple Music", Ends::findsLater, {candidate("Apple Music", "/harbour.png")}},
                            {"MusicBrainz", Ends::findsLater, {}}});
         },
         false, QString(), 1},
        {"nothing found", [&] { return finder({{"Apple Music", Ends::findsLater, {}}}); }, false,
         QStringLiteral("Nothing found for “The Quiet Lanterns · Harbour Lights”. Check the spelling, or try a shorter name."), 0},
        {"stopped while one service still answers",
         [&] {
             return finder({{"Apple Music", Ends::hangs}, {"YouTube Music", Ends::findsLater, {candidate("YouTube Music", "/other.png")}}});
         },
         true, QString(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = openWith(c.finder(), cover());
        if (c.pressStop) {
            // Stop is pressed only after the other service's picture has come, so the case shows
            // that stopping keeps what was already found.
            ASSERT_TRUE(kstest::runUntil([&] { return shows(QStringLiteral("pickerTile_0")); }));
            EXPECT_TRUE(shows(QStringLiteral("pickerSearching")));
            EXPECT_EQ(textOf(QStringLiteral("pickerSearchingNames")), QStringLiteral("Apple Music"));
            press(QStringLiteral("pickerStop"));
        }
        // The longer limit leaves time for the real finder to give up on services that do not
        // answer.
        ASSERT_TRUE(kstest::runUntil([&] { return !shows(QStringLiteral("pickerSearching")); }, std::chrono::seconds(10)));
        EXPECT_TRUE(shows(QStringLiteral("pickerSearch")));
        EXPECT_FALSE(shows(QStringLiteral("pickerStop")));
        if (c.message.isEmpty()) {
            EXPECT_FALSE(shows(QStringLiteral("pickerMessage")));
        } else {
            EXPECT_EQ(textOf(QStringLiteral("pickerMessage")), c.message);
        }
        // Looks one or more places past the expected tiles: with one expected, tile 0 must show
        // and tiles 1 and 2 must not.
        for (int tile = 0; tile < 3; ++tile) EXPECT_EQ(shows(QStringLiteral("pickerTile_%1").arg(tile)), tile < c.tiles) << tile;
        // The distance from the start of the vector is the number of the case, 0 to 3. This works
        // because c refers to the element itself and is not a copy.
        saveScreen(QStringLiteral("artwork_picker_ended_") + QString::number(&c - cases.data()));
        press(QStringLiteral("pickerClose"));
        ASSERT_TRUE(kstest::runUntil([&] { return shown->done; }));
        // The old dialog has to be gone before the next case opens, or looking an item up by name
        // could find the old one.
        ASSERT_TRUE(kstest::runUntil([&] { return view->item(QStringLiteral("artworkPicker")) == nullptr; }));
    }
}

// With no browser there is nothing to search with, so the dialog shows the reason in place of the
// search fields.
TEST_F(ArtworkPickerScreenTest, aBackgroundWithoutABrowserShowsOnlyTheReason) {
    const auto shown = open({}, {.artist = QStringLiteral("Ines Marlowe"), .kind = ItemKind::artist, .background = true});
    EXPECT_EQ(textOf(QStringLiteral("pickerTitle")), QStringLiteral("Find a background"));
    EXPECT_TRUE(shows(QStringLiteral("pickerReason")));
    EXPECT_FALSE(shows(QStringLiteral("pickerArtist")));
    saveScreen(QStringLiteral("artwork_picker_background_reason"));
    // In this state the test leaves through the Cancel button, which has to answer with no picture
    // just as Close does.
    press(QStringLiteral("pickerCancel"));
    ASSERT_TRUE(kstest::runUntil([&] { return shown->done; }));
    EXPECT_FALSE(shown->picked);
}

} // namespace
