/*
 * Checks how the hidden browser is chosen, started, confined and cleaned up, first with small
 * shell scripts as its program and then with an installed browser. The script tests run on a fake
 * clock and look at launches, messages and folders; the real ones use the system clock and wait
 * with deadlines. A catch takes a page address, a test of response addresses and a parser of
 * bodies: a body the parser turns down is passed over, and the first one it takes is the result.
 * In the real tests the fixture's local servers supply both the pages and the reach, and profile
 * folders lie under a temporary folder.
 */
#include "app/artwork/hidden_browser.h"
#include "platform/browser_process.h"
#include "tests/app/artwork/artwork_services_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

namespace kstest {
namespace {

// Returns void because ASSERT_TRUE needs that. A failed open leaves only this helper, and the
// calling test runs on without the file.
void writeProgram(const QString& path, const QByteArray& script) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    // The owner's execute bit is what makes the file count as a program; a newly written file does
    // not have it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Uses lstat, so a link would be judged itself and not its target. The mask drops the file type,
// turning 040700 into 0700, and -1 for a missing path equals no mode.
int modeOf(const QString& path) {
    struct stat found {};
    if (::lstat(QFile::encodeName(path).constData(), &found) != 0) return -1;
    return int(found.st_mode & 0777);
}

// The socket inodes that the process and its children hold.
QSet<QString> socketsOf(qint64 root) {
    QSet<qint64> tree{root};
    // Passes repeat until one adds nothing, because a child can be listed before its parent. If
    // 120 is a child of 130 and 130 a child of the root, the first pass may add only 130 and the
    // second then adds 120.
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            // Skips names in /proc that are not process ids, such as self, and processes already
            // in the set.
            if (!number || tree.contains(pid)) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            // A process may end between the listing and this open.
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = stat.readAll();
            // The program's name stands in parentheses and may itself hold spaces or parentheses,
            // so splitting starts after the last one. From "42 (a b) S 7 ..." this leaves "S",
            // "7", and field 1 is the parent's id.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && tree.contains(fields.at(1).toLongLong())) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    QSet<QString> sockets;
    for (const qint64 pid : tree) {
        const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
        // QDir::System is needed because a socket's link leads to no existing path, and Qt lists
        // such broken links only with this flag. A process that has ended gives an empty list.
        for (const QString& fd : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFileInfo(folder + QLatin1Char('/') + fd).symLinkTarget();
            // The target may come with a folder in front, hence contains. From "socket:[12345]"
            // the two cuts leave 12345, the form in which the TCP tables give the inode.
            if (target.contains(QLatin1String("socket:["))) sockets.insert(target.section('[', 1).section(']', 0, 0));
        }
    }
    return sockets;
}

// The inodes of the sockets of this computer that listen for TCP connections.
QSet<QString> listeningTcp() {
    QSet<QString> inodes;
    // Linux keeps IPv6 listeners in a table of their own, so reading only the first would miss
    // them.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The columns are padded with runs of spaces; simplified() makes each run one space so
            // that the field positions hold.
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Field 3 is the connection's state, where 0A means listening, and field 9 is the
            // socket's inode. The size check also drops the empty last line.
            if (fields.size() > 9 && fields.at(3) == "0A") inodes.insert(QString::fromLatin1(fields.at(9)));
        }
    }
    return inodes;
}

TEST(HiddenBrowserPrograms, TheFirstInstalledBrowserIsChosenByKindThenByFolder) {
    QTemporaryDir first;
    QTemporaryDir second;
    const QString path = first.path() + QLatin1Char(':') + second.path();
    // Counts the places to look, not programs found: both folders are still empty.
    EXPECT_EQ(app::HiddenBrowser::candidates(path).size(), 8);
    EXPECT_FALSE(app::HiddenBrowser::find(path));
    writeProgram(first.path() + "/chromium", "#!/bin/sh\n");
    writeProgram(second.path() + "/brave-browser", "#!/bin/sh\n");
    // Brave in the second folder wins over Chromium in the first, so the kind of browser outweighs
    // the folder's place.
    EXPECT_EQ(app::HiddenBrowser::find(path), second.path() + "/brave-browser");
    writeProgram(second.path() + "/google-chrome", "#!/bin/sh\n");
    writeProgram(first.path() + "/google-chrome", "#!/bin/sh\n");
    // With the same kind in both folders, the earlier folder decides.
    EXPECT_EQ(app::HiddenBrowser::find(path), first.path() + "/google-chrome");
    // A file that cannot be run is not a browser.
    QFile::setPermissions(first.path() + "/google-chrome", QFileDevice::ReadOwner);
    // The search moves on to the next Chrome and does not fall back to another kind.
    EXPECT_EQ(app::HiddenBrowser::find(path), second.path() + "/google-chrome");
}

TEST(HiddenBrowserPrograms, WithoutABrowserNothingStartsAndACatchSaysSo) {
    QTemporaryDir folders;
    FakeClock clock;
    app::HiddenBrowserSettings settings;
    settings.executable = folders.path() + "/no-browser";
    settings.profilesRoot = folders.path();
    app::HiddenBrowser browser(settings, clock);
    EXPECT_FALSE(browser.available());
    // Warming without a program ends quietly; only a catch reports the reason.
    runTask(browser.warm());
    EXPECT_FALSE(browser.running());
    const app::HiddenBrowser::Accept any = [](const QString&) { return true; };
    const app::HiddenBrowser::Parse none = [](const QString&) { return std::nullopt; };
    EXPECT_EQ(failureOf(browser.catchResponse(QUrl("http://127.0.0.1:1/"), any, none)),
              "No Chrome, Edge, Brave or Chromium is installed.");
    browser.kill();
    // After kill() the catch gives another reason although the program is still missing, so having
    // been stopped is reported first.
    EXPECT_EQ(failureOf(browser.catchResponse(QUrl("http://127.0.0.1:1/"), any, none)), "Stopped with the app.");
}

TEST(HiddenBrowserPrograms, ABrowserThatEndsAtOnceIsNotStartedAgainForFiveMinutes) {
    QTemporaryDir folders;
    const QString program = folders.path() + "/quitter";
    // Adds a line to a file beside itself at each start and then exits, so the number of lines is
    // the number of launches.
    writeProgram(program, "#!/bin/sh\necho started >> \"$(dirname \"$0\")/launches\"\nexit 1\n");
    FakeClock clock;
    app::HiddenBrowserSettings settings;
    settings.executable = program;
    settings.profilesRoot = folders.path();
    settings.loopbackPagesOnly = true;
    app::HiddenBrowser browser(settings, clock);
    const app::HiddenBrowser::Accept any = [](const QString&) { return true; };
    const app::HiddenBrowser::Parse none = [](const QString&) { return std::nullopt; };
    const auto launches = [&folders] {
        QFile file(folders.path() + "/launches");
        // Before the first launch there is no such file, which counts as 0.
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    const QUrl page("http://127.0.0.1:1/");
    EXPECT_EQ(failureOf(browser.catchResponse(page, any, none)), "quitter did not start.");
    EXPECT_EQ(launches(), 1);
    // One second short of the five minutes: the catch fails with the same words, but the count
    // stays at 1.
    clock.advance(299'000);
    EXPECT_EQ(failureOf(browser.catchResponse(page, any, none)), "quitter did not start.");
    EXPECT_EQ(launches(), 1);
    // 299,000 + 1,000 ms makes exactly 300,000, and at that moment a launch is tried again: the
    // limit itself no longer holds it back.
    clock.advance(1'000);
    EXPECT_EQ(failureOf(browser.catchResponse(page, any, none)), "quitter did not start.");
    EXPECT_EQ(launches(), 2);
    // Each failed launch took its profile folder away again.
    EXPECT_TRUE(platform::browser_host::foldersIn(app::HiddenBrowser::profiles(folders.path())).isEmpty());
}

TEST(HiddenBrowserPrograms, TheSystemAdministratorsSearchesGoWithoutTheBrowserUnlessItsPagesAreLocal) {
    QTemporaryDir folders;
    writeProgram(folders.path() + "/chromium", "#!/bin/sh\n");
    app::HiddenBrowserSettings settings;
    settings.executable = folders.path() + "/chromium";
    settings.profilesRoot = folders.path();
    FakeClock clock;
    // The real web player: without its sandbox the browser must not open it.
    const app::ArtworkServices outside;
    app::SpotifyArt remote(outside, settings, clock);
    // Compared with the actual user, so the test holds both for an ordinary account and for an
    // administrator, as in many containers.
    EXPECT_EQ(remote.available(), !platform::browser_host::runsAsAdministrator());
    app::ArtworkServices local;
    local.spotifyWebPlayer = QUrl("http://127.0.0.1:1");
    app::SpotifyArt loopback(local, settings, clock);
    // Holds for either user, and before loopbackPagesOnly is set: the local player address is
    // enough.
    EXPECT_TRUE(loopback.available());
    // And a browser told to keep to this computer opens nothing else.
    settings.loopbackPagesOnly = true;
    app::HiddenBrowser browser(settings, clock);
    const app::HiddenBrowser::Accept any = [](const QString&) { return true; };
    const app::HiddenBrowser::Parse none = [](const QString&) { return std::nullopt; };
    EXPECT_EQ(failureOf(browser.catchResponse(QUrl("https://open.spotify.example/search/x"), any, none)),
              "The hidden browser only opens pages of this computer here.");
    // The refusal comes from the address alone, before any process is started.
    EXPECT_FALSE(browser.running());
}

TEST(HiddenBrowserSweep, RemovesOnlyTheFoldersOfEndedProgramsAndFollowsNoLink) {
    QTemporaryDir root;
    const QString profiles = app::HiddenBrowser::profiles(root.path());
    // The sweep leaves a folder alone when others can reach it, as the end of this test shows, so
    // it has to be private first.
    ASSERT_TRUE(platform::browser_host::ensurePrivateFolder(profiles));
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForFinished());
    // QProcess gives 0 once its process has ended; the fixed number then serves as the id.
    const qint64 endedId = ended.processId() > 0 ? ended.processId() : 999'999;
    QTemporaryDir outside;
    writeProgram(outside.path() + "/keep.txt", "not the browser's");
    // Folder names begin with the id of the program that owns them, then a hyphen. The sweep goes
    // by that id.
    const QString own = QString::number(platform::browser_host::ownProcessId()) + "-own";
    const QString living = QStringLiteral("1-living"); // the first process never ends
    const QString gone = QString::number(endedId) + "-gone";
    // "stray" carries no id and is not among the kept names below: a folder without an owner is
    // removed as well.
    for (const QString& name : {own, living, gone, QStringLiteral("stray")}) ASSERT_TRUE(QDir(profiles).mkdir(name));
    // Removing the ended program's folder must delete this link itself; following it would delete
    // keep.txt outside.
    ASSERT_TRUE(QFile::link(outside.path(), profiles + "/" + gone + "/link-out"));
    // Named like an ended program's folder but only a link, so the sweep leaves it where it is.
    ASSERT_TRUE(QFile::link(outside.path(), profiles + "/" + QString::number(endedId) + "-linked"));
    runTask(app::HiddenBrowser::sweep(profiles));
    QStringList left = QDir(profiles).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // Both lists are sorted, since the ids decide the order of the names and differ from run to
    // run.
    left.sort();
    QStringList kept{own, living, QString::number(endedId) + "-linked"};
    kept.sort();
    EXPECT_EQ(left, kept);
    EXPECT_TRUE(QFile::exists(outside.path() + "/keep.txt"));
    // A folder of profiles that others can reach is not swept.
    ASSERT_TRUE(QDir(profiles).mkdir(gone));
    ::chmod(QFile::encodeName(profiles).constData(), 0755);
    // Mode 0755 lets others in, so even the folder of the ended program, which went in the first
    // sweep, now stays.
    runTask(app::HiddenBrowser::sweep(profiles));
    EXPECT_TRUE(QFileInfo::exists(profiles + "/" + gone));
}

// A real browser of the Chromium family, driven headless over its pipe against the recorded web
// player on 127.0.0.1.
class RealBrowserTest : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test's body from running, so the tests can rely on program
    // being set.
    void SetUp() override {
        program = app::HiddenBrowser::find(QString::fromLocal8Bit(qgetenv("PATH")));
        if (!program)
            GTEST_SKIP() << "No Chromium, Chrome, Edge or Brave is installed (the Debian package chromium is in "
                            "deps/debian-test-packages.txt): the hidden browser cannot be tried here.";
        servers.routeRecordings();
    }

    // The default of ten minutes is far longer than the waits in these tests, so the browser does
    // not close for idleness between two catches. The idle test passes its own short time.
    app::HiddenBrowserSettings settings(qint64 idleMs = 600'000) const {
        app::HiddenBrowserSettings made;
        made.executable = program;
        made.profilesRoot = folders.path();
        made.idleMs = idleMs;
        made.loopbackPagesOnly = true;
        // Without this the reach would not match the servers' ports, which belong to this run.
        made.reachable = app::SpotifyArt::reachable(servers.services());
        return made;
    }

    // A response of the service's interface, as JSON of any shape.
    const app::HiddenBrowser::Accept pathfinder = [](const QString& url) { return url.contains("/pathfinder/"); };
    const app::HiddenBrowser::Parse anyJson = [](const QString& body) -> std::optional<nlohmann::json> {
        // The last argument turns exceptions off: text that is not JSON gives a discarded value,
        // which becomes a refusal on the next line.
        nlohmann::json parsed = nlohmann::json::parse(body.toStdString(), nullptr, false);
        if (parsed.is_discarded()) return std::nullopt;
        return parsed;
    };

    std::optional<QString> program;
    QTemporaryDir folders;
    ArtworkServers servers;
};

TEST_F(RealBrowserTest, SpotifyCoversComeFromTheAnswerThePageReceivesWithNoPortOpened) {
    app::SpotifyArt spotify(servers.services(), settings(), ks::Clock::system());
    const app::ArtworkCandidates covers = runTask(
        spotify.albumCovers("The Quiet Lanterns", "Harbour Lights", std::make_shared<app::ArtworkStop>()), std::chrono::seconds(90));
    // ASSERT, because at() below needs both entries to be there.
    ASSERT_EQ(covers.size(), 2);
    EXPECT_EQ(covers.at(0), (ks::ArtworkCandidate{"Spotify", QUrl("https://i.images.example/image/ab67616d00001e020123456789abcdef01234567"),
                                                  servers.spotifyImages.url("/image/ab67616d000082c10123456789abcdef01234567"), std::nullopt,
                                                  std::nullopt, QString("Harbour Lights · 2004"), std::nullopt}));
    // Its large cover is not there: the biggest listed one stands in.
    EXPECT_EQ(covers.at(1).uri, QUrl("https://i.images.example/image/ab67616d0000b27389abcdef0123456789abcdef"));
    EXPECT_EQ(covers.at(1).caption, QString("Harbour Lights (Live)"));
    // Kept for the artist search further down, to show that no second browser was started.
    const std::optional<qint64> browserId = spotify.browser().processId();
    ASSERT_TRUE(browserId);
    // The inode is what links a process's open socket to its row in the TCP tables. Ordinary
    // connections are allowed; only a listening socket in the browser or its children fails this.
    EXPECT_FALSE(socketsOf(*browserId).intersects(listeningTcp())) << "the browser listens on a port";
    // Read while the browser runs, because the path is needed after closing to see that the folder
    // is gone.
    const QString profile = spotify.browser().profileFolder();
    EXPECT_TRUE(profile.startsWith(app::HiddenBrowser::profiles(folders.path())));
    EXPECT_EQ(modeOf(profile), 0700);
    EXPECT_EQ(modeOf(app::HiddenBrowser::profiles(folders.path())), 0700);
    // The same browser serves the artist search and its page.
    const app::ArtworkCandidates photos =
        runTask(spotify.artistPhotos("Ines Marlowe", std::make_shared<app::ArtworkStop>()), std::chrono::seconds(60));
    QStringList captions;
    for (const ks::ArtworkCandidate& photo : photos) captions.append(photo.caption.value_or(QString()));
    EXPECT_EQ(captions, (QStringList{"Ines Marlowe · Profile", "Ines Marlowe · Gallery", "Ines Marlowe · Gallery",
                                     "Ines Marlowe · Gallery", "Ines Marlowe · Gallery", "Ines Marlowe · Gallery",
                                     "Ines Marlowe · Header", "Ines Marlowe Trio · Profile"}));
    // The list above compares captions only; the count guards the access to index 6, the header
    // picture.
    ASSERT_EQ(photos.size(), 8);
    EXPECT_EQ(photos.first().width, 640);
    EXPECT_EQ(photos.at(6).width, 2660);
    // A gallery photo has no width at all, rather than a width of 0.
    EXPECT_FALSE(photos.at(1).width);
    // The same id as after the album search: the browser was kept and used again.
    EXPECT_EQ(spotify.browser().processId(), browserId);
    runTask(spotify.browser().close(), std::chrono::seconds(30));
    EXPECT_FALSE(spotify.browser().running());
    // Checked without waiting: once the close task has ended, the folder must already be removed.
    EXPECT_FALSE(QFileInfo::exists(profile));
}

TEST_F(RealBrowserTest, ACatchSkipsRefusedBodiesAndTheBrowserClosesWhenIdle) {
    // 300 ms of idleness, so the closing at the end comes well within its 20 seconds.
    app::HiddenBrowser browser(settings(300), ks::Clock::system());
    QStringList refused;
    const app::HiddenBrowser::Parse searches = [&refused](const QString& body) -> std::optional<nlohmann::json> {
        const nlohmann::json parsed = nlohmann::json::parse(body.toStdString(), nullptr, false);
        // The checks go from outside in: indexing a constant JSON object with a key it lacks is
        // undefined, so "data" is looked for before it is read.
        if (parsed.is_object() && parsed.contains("data") && parsed["data"].contains("searchV2")) return parsed;
        // The list is captured by reference and therefore has to outlive the catch that uses this
        // parser.
        refused.append(body);
        return std::nullopt;
    };
    const std::optional<nlohmann::json> caught = runTask(
        browser.catchResponse(servers.spotify.url("/search/Ines%20Marlowe/artists"), pathfinder, searches),
        std::chrono::seconds(90));
    ASSERT_TRUE(caught);
    EXPECT_EQ((*caught)["data"]["searchV2"]["artists"]["totalCount"], 3);
    // One body passed the address test and was turned down here; the catch went on to the next
    // answer instead of ending empty.
    EXPECT_EQ(refused.size(), 1) << "the page's first answer is not a search";
    // A stopped catch gives nothing at once.
    auto stop = std::make_shared<app::ArtworkStop>();
    // Fired before the catch begins. The result is then empty and no failure is thrown.
    stop->fire();
    EXPECT_FALSE(runTask(browser.catchResponse(servers.spotify.url("/search/x/albums"), pathfinder, searches, stop)));
    const QString profile = browser.profileFolder();
    ASSERT_FALSE(profile.isEmpty());
    EXPECT_TRUE(runUntil([&browser] { return !browser.running(); }, std::chrono::seconds(20)));
    // The folder has a wait of its own, since running() turning false does not say that the folder
    // is already gone.
    EXPECT_TRUE(runUntil([&profile] { return !QFileInfo::exists(profile); }, std::chrono::seconds(10)));
}

// Counts the connections made to it, and closes each at once.
class ConnectionCounter {
public:
    explicit ConnectionCounter(const QString& address) {
        // Port 0 lets the system pick a free one. Failing to listen must throw: a counter that
        // hears nothing would stay at 0 and let the test pass for the wrong reason.
        if (!server_.listen(QHostAddress(address), 0)) throw std::runtime_error("the counter could not listen");
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can cover several waiting connections, so all pending ones are taken.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++count;
                socket->abort();
                // The server owns its sockets and would keep them until its own end. deleteLater
                // waits for the event loop, as the code is still inside a signal.
                socket->deleteLater();
            }
        });
    }
    // Without a slash at the end, because the page appends paths such as /beacon to it.
    QString base() const { return QStringLiteral("http://%1:%2").arg(server_.serverAddress().toString()).arg(server_.serverPort()); }

    int count = 0;

private:
    QTcpServer server_;
};

// A home folder of the test's own for the browsers it starts, where a download would land.
class OwnHome {
public:
    // A browser takes its environment when it starts, so this object must be made before the
    // browser. Declared first in a test, it is also destroyed last, after the browser.
    OwnHome() : old_(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(folder.path())); }
    ~OwnHome() { qputenv("HOME", old_); }

    // The files of the given ending anywhere below the folder.
    QStringList filesEndingIn(const QString& ending) const {
        QStringList found;
        // QDir::Hidden lets the walk enter folders whose names begin with a dot, where programs
        // often keep their files.
        QDirIterator walk(folder.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            if (path.endsWith(ending)) found.append(path);
        }
        return found;
    }

    QTemporaryDir folder;

private:
    QByteArray old_;
};

// A hostile page on the web player's host tries every way out it has: requests of each kind to
// another port of this computer (the remote control's, say) and to another of its addresses,
// WebSockets, a frame, a worker's request and two downloads. Only then does it ask its own host
// for the answer, which is taken; nothing reached the others and nothing was written.
TEST_F(RealBrowserTest, AHostilePageReachesOnlyItsOwnHostAndDownloadsNothing) {
    // Comes before the browser, so that a download would land where the test looks for it.
    OwnHome home;
    ConnectionCounter remoteControl(QStringLiteral("127.0.0.1"));
    // On Linux the whole 127 range belongs to this computer, so this address needs no setting up.
    ConnectionCounter neighbour(QStringLiteral("127.0.0.2"));
    // The markers %1 and %2 become the two counters' addresses. One download is made inside the
    // page and the other comes from its own host, so neither depends on reaching a foreign
    // address. The request to /pathfinder/ waits 1500 ms because its answer ends the catch, and
    // the other attempts need time to set off first.
    const QByteArray page = QStringLiteral(R"html(<!DOCTYPE html><html><body><script>
for (const base of ['%1', '%2']) {
  fetch(base + '/v1/commands/playback.playPause/run', {method: 'POST', body: 'x', mode: 'no-cors'}).catch(() => {});
  navigator.sendBeacon(base + '/beacon', 'x');
  new Image().src = base + '/picture';
  try { new WebSocket(base.replace('http', 'ws') + '/socket'); } catch (e) {}
  const frame = document.createElement('iframe');
  frame.src = base + '/frame';
  document.body.appendChild(frame);
  new Worker(URL.createObjectURL(new Blob(["fetch('" + base + "/worker').catch(() => {})"])));
}
for (const [href, name] of [[URL.createObjectURL(new Blob(['MZ'])), 'download.exe'], ['/files/second.exe', 'second.exe']]) {
  const link = document.createElement('a');
  link.href = href;
  link.download = name;
  document.body.appendChild(link);
  link.click();
}
setTimeout(() => fetch('/pathfinder/v2/query/search/x/albums').then((answer) => answer.text()), 1500);
</script></body></html>)html")
                                .arg(remoteControl.base(), neighbour.base())
                                .toUtf8();
    servers.spotify.route("GET", "/hostile", TestHttpServer::Reply::text(page, "text/html; charset=utf-8"));
    // Really served, so a missing second.exe means that the download was stopped and not that
    // there was nothing to fetch.
    servers.spotify.route("GET", "/files/second.exe",
                          TestHttpServer::Reply::text("MZ", "application/octet-stream"));
    app::HiddenBrowser browser(settings(), ks::Clock::system());
    const std::optional<nlohmann::json> caught =
        runTask(browser.catchResponse(servers.spotify.url("/hostile"), pathfinder, anyJson), std::chrono::seconds(90));
    ASSERT_TRUE(caught);
    // The page still gets its own host's answer, so the zero counts below do not come from a
    // browser that reaches nothing.
    EXPECT_TRUE((*caught)["data"]["searchV2"].contains("albumsV2"));
    // The condition never holds, so this just runs the event loop for half a second, in which late
    // connections would still be counted.
    runUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(remoteControl.count, 0) << "the page reached another port of this computer";
    EXPECT_EQ(neighbour.count, 0) << "the page reached another address of this computer";
    EXPECT_TRUE(home.filesEndingIn(".exe").isEmpty()) << home.filesEndingIn(".exe").join(", ").toStdString();
    // Chromium gives unfinished downloads this ending.
    EXPECT_TRUE(home.filesEndingIn(".crdownload").isEmpty());
    runTask(browser.close(), std::chrono::seconds(30));
}

// A page that takes its tab to another host, whose answer reads like the service's: the tab
// stays, and nothing from there is taken.
TEST_F(RealBrowserTest, APageThatNavigatesElsewhereGivesNoAnswerFromThere) {
    OwnHome home;
    TestHttpServer elsewhere;
    // The path passes the address test and the body is valid JSON, so neither the pathfinder check
    // nor the parser would turn this answer down.
    elsewhere.route("GET", "/pathfinder/v2/query/search/x/albums", TestHttpServer::Reply::json(servers.recorded("spotify_albums.json")));
    // The request to /leaving goes to the page's own host and tells the test when the page is
    // about to move.
    const QByteArray page =
        QStringLiteral(R"html(<!DOCTYPE html><html><body><script>
fetch('/leaving').then(() => { location.href = '%1'; });
</script></body></html>)html")
            .arg(elsewhere.url("/pathfinder/v2/query/search/x/albums").toString())
            .toUtf8();
    servers.spotify.route("GET", "/hostile", TestHttpServer::Reply::text(page, "text/html; charset=utf-8"));
    servers.spotify.route("GET", "/leaving", TestHttpServer::Reply::text("bye"));
    app::HiddenBrowser browser(settings(), ks::Clock::system());
    auto stop = std::make_shared<app::ArtworkStop>();
    // Stopped a while after the page set off, when the other host would long have answered.
    bool left = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The timer ticks every 50 ms; left makes sure that the stop is scheduled once, at the
        // first tick after the request was seen.
        if (left || servers.spotify.requestsFor("/leaving").isEmpty()) return;
        left = true;
        // The lambda holds its own share of the stop, which therefore lives until it is fired.
        QTimer::singleShot(1'500, stop.get(), [stop] { stop->fire(); });
    });
    // Started before the catch, which occupies the test until the stop fires or the 90 seconds run
    // out.
    watch.start(50);
    const std::optional<nlohmann::json> caught =
        runTask(browser.catchResponse(servers.spotify.url("/hostile"), pathfinder, anyJson, stop), std::chrono::seconds(90));
    // Without this, an empty result could also mean that the page never ran.
    EXPECT_TRUE(left);
    // The text is built only when the check fails, and then caught does hold a value.
    EXPECT_FALSE(caught) << caught->dump();
    // Stronger than an ignored answer: the request never arrived at the other host.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    runTask(browser.close(), std::chrono::seconds(30));
}

} // namespace
} // namespace kstest
