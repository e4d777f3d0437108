// The updater against an update service played by real HTTP servers on 127.0.0.1: a feed, an
// installer signed with a key the test makes, its signature and the release notes. The installer
// command is a script that writes down the arguments it was started with. Time moves on a fake
// clock, so that time-outs and the schedule are reached without waiting for them.
#include "app/state/app_settings.h"
#include "app/updates/feed_release.h"
#include "app/updates/installer_signature.h"
#include "app/updates/update_failure.h"
#include "app/updates/updater.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_signing_key.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using app::UpdateState;
using app::Updater;
using kstest::TestHttpServer;
using kstest::runTask;
using kstest::runUntil;
using Reply = TestHttpServer::Reply;

const QString feedPath = QStringLiteral("/updates/1/latest.json");
// The blank and the # make encoding necessary: a bare # in a URL starts the fragment and would cut
// the path off. The same plain name stands in the feed, in the route and on the disk.
const QString fileName = QStringLiteral("Kestrand Setup 1.10.0#1.run"); // travels percent-encoded
const QString installerPath = QStringLiteral("/updates/1/") + fileName;

// The same seed gives the same bytes on each run. The installer uses seed 7, and seed 8 makes
// another file of equal size.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) byte = char(random.bounded(256));
    return bytes;
}

// The raw 64 bytes, which are what the key signs. The feed carries them as 128 hexadecimal digits.
QByteArray sha512(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha512); }

// Nothing is checked here, so tests can also build feeds that break the rules, such as a file name
// with a parent step.
QByteArray feedOf(const QString& version, const QString& file, const QString& digest, qint64 size) {
    nlohmann::ordered_json feed{{"version", version.toStdString()}, {"file", file.toStdString()},
                                {"sha512", digest.toStdString()}, {"size", size}};
    return QByteArray::fromStdString(feed.dump());
}

// One origin of the update service, offering `installer` as version 1.10.0.
struct Service {
    TestHttpServer server;

    // Sets the routes from one installer, so that digest, size and signature agree. A test breaks
    // one of them by setting that route again afterwards. A changed installer has to be offered
    // again as a whole.
    void offer(const QByteArray& installer, const kstest::TestSigningKey& key, bool probe = true) {
        if (probe) server.route("GET", QStringLiteral("/updates/1"), Reply::text("updates"));
        // An upper-case digest in the feed matches the lower-case one worked out.
        server.route("GET", feedPath, Reply::json(feedOf("1.10.0", fileName, QString::fromLatin1(sha512(installer).toHex().toUpper()), installer.size())));
        server.route("GET", installerPath, Reply::text(installer, "application/octet-stream"));
        // The signature covers the digest, not the installer's own bytes, and is served beside the
        // installer under its name with ".sig" added.
        server.route("GET", installerPath + QStringLiteral(".sig"), Reply::text(key.sign(sha512(installer)), "application/octet-stream"));
        server.route("GET", QStringLiteral("/changelog"),
                     Reply::json(R"({"versions":[{"version":"1.10.0","date":"2026-02-01","notes":[{"type":"fix","title":"Faster"}]}]})"));
    }
    QUrl origin() const { return server.url(QStringLiteral("/")); }
    // Counts the requests for one path, which is how tests tell a new download from a reused one.
    int asked(const QString& path) const { return int(server.requestsFor(path).size()); }
};

// One user's machine with two origins. The updater is declared last and therefore destroyed first:
// it holds the clock's address and callbacks that use the other members, so these have to outlive
// it.
struct World {
    QTemporaryDir dir;
    kstest::FakeClock clock;
    app::AppSettings settings;
    kstest::TestSigningKey key;
    Service first;
    Service second;
    QByteArray installer = randomBytes(300 * 1024, 7);
    QString folder = dir.filePath(QStringLiteral("cache/kestrand-update"));
    QString record = dir.filePath(QStringLiteral("installer-arguments"));
    QString stub = dir.filePath(QStringLiteral("install-update"));
    int quits = 0;
    QList<app::InstallerLaunch> asked; // what the installer command was asked for
    bool launchStub = true;
    // The percents reported while downloading, in the order they came. They are not cleared when a
    // test makes another updater.
    QList<int> percents;
    std::unique_ptr<Updater> updater;

    // Only the first origin gets an offer. The second answers with no release until a test offers
    // one there.
    World() {
        QFile script(stub);
        script.open(QIODevice::WriteOnly);
        // The script writes one argument to a line in a temporary file and then renames it. A test
        // that waits for the record to exist therefore never reads it half written.
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".tmp' && mv '" + record + ".tmp' '" + record + "'\n").toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        first.offer(installer, key);
    }

    app::UpdaterParts parts(bool installed = true) {
        app::UpdaterParts parts;
        parts.target.installed = installed;
        // The request is noted before the answer is chosen, so an empty `asked` proves that the
        // updater never came as far as wanting an installer started. With launchStub false the
        // request is still noted but there is no command to run.
        parts.target.installerCommand = [this](const QString& path, bool relaunch, const QString&) -> std::optional<app::InstallerLaunch> {
            app::InstallerLaunch launch = *platform::UpdateInstallation::launchFor({stub}, path, relaunch);
            asked.append(launch);
            if (!launchStub) return std::nullopt;
            return launch;
        };
        parts.origins = {first.origin(), second.origin()};
        parts.publicKey = key.publicKey();
        parts.downloadFolder = folder;
        parts.clock = &clock;
        // Quitting is only counted, so the test program runs on and calls installOnQuit itself.
        parts.quit = [this] { ++quits; };
        return parts;
    }

    // The default version 1.9.9 is older than the 1.10.0 on offer. A second call stands for
    // another run of the program: settings and download folder stay, but the earlier updater is
    // destroyed and references to it must not be used again.
    Updater& make(app::UpdaterParts made, const QString& version = QStringLiteral("1.9.9")) {
        updater = std::make_unique<Updater>(version, settings, std::move(made));
        // The handler reads the `updater` member, so it is connected after the assignment, when
        // that member already points to the new object.
        QObject::connect(updater.get(), &Updater::changed, [this] {
            if (updater->state() == UpdateState::downloading) percents.append(updater->percent());
        });
        return *updater;
    }
    Updater& make() { return make(parts()); }

    // Checks, and waits for the download the check starts.
    UpdateState checkAndSettle() {
        // checkNow can return while the download it started is still running, so its end alone
        // does not mean a final state. If no download began, the wait below ends at once.
        runTask(updater->checkNow());
        runUntil([this] { return updater->state() != UpdateState::downloading; }, std::chrono::seconds(20));
        return updater->state();
    }

    // Empty when the script has not run. Skipping empty parts drops the one that the last newline
    // would leave.
    QStringList recorded() const {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Hidden and system entries are listed too, so a leftover under a dotted name cannot go
    // unseen.
    QStringList folderFiles() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

TEST(Updater, aCopyThatCannotUpdateItselfIsDevAndNeverAsksTheService) {
    struct Case {
        const char* what;
        std::function<void(app::UpdaterParts&)> change;
    };
    // Each case takes one thing away from parts that are otherwise complete, so each is shown to
    // be enough by itself.
    const Case cases[] = {
        {"not installed", [](app::UpdaterParts& p) { p.target.installed = false; }},
        {"no installer command", [](app::UpdaterParts& p) { p.target.installerCommand = {}; }},
        {"no key built in", [](app::UpdaterParts& p) { p.publicKey.clear(); }},
    };
    for (const Case& c : cases) {
        World w;
        app::UpdaterParts parts = w.parts();
        c.change(parts);
        Updater& updater = w.make(std::move(parts));
        updater.start();
        EXPECT_EQ(updater.state(), UpdateState::dev) << c.what;
        // start() must set no timer in this state, or a later tick could still lead to a check.
        EXPECT_EQ(w.clock.activeTimerCount(), 0) << c.what;
        runTask(updater.checkNow());
        updater.onWindowFocus();
        EXPECT_EQ(runTask(updater.fetchChangelog()), std::nullopt) << c.what;
        EXPECT_EQ(updater.state(), UpdateState::dev) << c.what;
        // Looked at after the start, the check, the focus and the changelog call, so it covers all
        // four ways to the service.
        EXPECT_TRUE(w.first.server.requests().isEmpty()) << c.what;
        EXPECT_EQ(app::toString(updater.state()), QStringLiteral("UpdateState.dev"));
    }
}

TEST(Updater, downloadsAVerifiedInstallerAndHandsItToTheInstallerAtQuit) {
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "update now, then a restart" : "automatic, then a plain quit");
        World w;
        // The setting decides what follows a find: with automatic updates off the check stops at
        // available, with them on it goes straight to downloading.
        runTask(w.settings.setAutoUpdate(!restart));
        Updater& updater = w.make();
        QList<UpdateState> states;
        QObject::connect(&updater, &Updater::changed, [&] {
            // The signal also comes for progress within one state. Repeats are left out, so the
            // list holds just the changes of state.
            if (states.isEmpty() || states.last() != updater.state()) states.append(updater.state());
        });
        EXPECT_EQ(updater.state(), UpdateState::idle);
        if (restart) {
            runTask(updater.checkNow());
            ASSERT_EQ(updater.state(), UpdateState::available);
            EXPECT_EQ(w.first.asked(installerPath), 0); // it waits for the user
            // updateNow downloads, verifies and then asks the program to quit. It does not start
            // the installer, which is left to installOnQuit.
            runTask(updater.updateNow(), std::chrono::seconds(20));
            EXPECT_EQ(w.quits, 1);
        } else {
            ASSERT_EQ(w.checkAndSettle(), UpdateState::downloaded) << updater.error().value_or(QString()).toStdString();
            EXPECT_EQ(w.quits, 0);
        }
        const QList<UpdateState> expected =
            restart ? QList<UpdateState>{UpdateState::checking, UpdateState::available, UpdateState::downloading, UpdateState::downloaded}
                    : QList<UpdateState>{UpdateState::checking, UpdateState::downloading, UpdateState::downloaded};
        EXPECT_EQ(states, expected);
        EXPECT_EQ(updater.version(), QStringLiteral("1.10.0"));
        EXPECT_TRUE(w.settings.updateCheckedAt()) << "the check time is kept";
        ASSERT_FALSE(w.percents.isEmpty());
        EXPECT_EQ(w.percents.last(), 100);
        EXPECT_TRUE(std::is_sorted(w.percents.begin(), w.percents.end()));

        // The installer and its signature in a folder of the user's alone, and nothing half-done.
        EXPECT_EQ(w.folderFiles(), (QStringList{fileName, fileName + QStringLiteral(".sig")}));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(w.folder).constData(), &info), 0);
        // The mask leaves out the bits for the file's type. 0700 lets the owner in and nobody
        // else.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        const QString installed = QDir(w.folder).filePath(fileName);
        EXPECT_EQ(updater.installerPath(), installed);

        runTask(updater.installOnQuit());
        // The script runs as a process of its own and may finish after installOnQuit returns, so
        // its record is waited for.
        ASSERT_TRUE(runUntil([&] { return QFile::exists(w.record); }));
        // The relaunch flag is there only after updateNow. A plain quit installs without starting
        // the program again.
        EXPECT_EQ(w.recorded(), restart ? (QStringList{QStringLiteral("--relaunch"), installed}) : QStringList{installed});
    }
}

TEST(Updater, showsProgressFromTheFeedsSizeWhenTheServerGivesNoLength) {
    for (const bool sized : {true, false}) {
        SCOPED_TRACE(sized ? "the feed gives the size" : "the feed gives 0");
        World w;
        // A body the server makes as it sends, without a length: the same byte over and over.
        w.installer = QByteArray(300 * 1024, 'x');
        // The constructor offered the random installer. This offer replaces its digest, size and
        // signature with those of the repeated byte, otherwise the download would be refused.
        w.first.offer(w.installer, w.key);
        Reply unsized = Reply::text({}, "application/octet-stream");
        unsized.madeUpBytes = w.installer.size();
        unsized.declaresLength = false;
        // Set after the offer, which put a reply with a length on the same path.
        w.first.server.route("GET", installerPath, unsized);
        // A feed size of 0 leaves the total unknown, yet the download is still accepted on its
        // digest and signature.
        if (!sized)
            w.first.server.route("GET", feedPath,
                                 Reply::json(feedOf("1.10.0", fileName, QString::fromLatin1(sha512(w.installer).toHex()), 0)));
        w.make();
        ASSERT_EQ(w.checkAndSettle(), UpdateState::downloaded);
        ASSERT_FALSE(w.percents.isEmpty());
        if (sized) {
            EXPECT_EQ(w.percents.last(), 100);
        } else {
            // With no total from either side each report has to be 0. The expected list takes its
            // length from the reports, whose number is not fixed.
            EXPECT_EQ(w.percents, QList<int>(w.percents.size(), 0));
        }
    }
}

// Each case replaces one route of a sound offer, so one check at a time has to catch it. All of
// them end in the same words and leave neither the installer nor a part behind.
TEST(Updater, refusesAnInstallerThatDoesNotMatchItsFeedAndKeepsNothingOfIt) {
    struct Case {
        const char* what;
        std::function<void(World&)> serve;
    };
    const Case cases[] = {
        {"signed with another key",
         [](World& w) {
             // The signature is whole and covers the right digest. Only the key differs from the
             // one the updater was given.
             const kstest::TestSigningKey other;
             w.first.server.route("GET", installerPath + QStringLiteral(".sig"), Reply::text(other.sign(sha512(w.installer))));
         }},
        {"a signature cut short",
         [](World& w) {
             w.first.server.route("GET", installerPath + QStringLiteral(".sig"), Reply::text(w.key.sign(sha512(w.installer)).left(40)));
         }},
        {"a signature over other bytes",
         [](World& w) {
             w.first.server.route("GET", installerPath + QStringLiteral(".sig"), Reply::text(w.key.sign(sha512("other"))));
         }},
        {"a digest the download does not have",
         [](World& w) {
             // The other bytes have the same length, so the size in the feed fits the download and
             // the digest has to tell them apart.
             const QByteArray other = randomBytes(w.installer.size(), 8);
             w.first.server.route("GET", feedPath,
                                  Reply::json(feedOf("1.10.0", fileName, QString::fromLatin1(sha512(other).toHex()), other.size())));
         }},
        {"more bytes than the feed's size",
         [](World& w) { w.first.server.route("GET", installerPath, Reply::text(w.installer + "tail", "application/octet-stream")); }},
    };
    for (const Case& c : cases) {
        World w;
        c.serve(w);
        Updater& updater = w.make();
        EXPECT_EQ(w.checkAndSettle(), UpdateState::error) << c.what;
        EXPECT_EQ(updater.error(), QStringLiteral("The downloaded installer did not match the update feed")) << c.what;
        EXPECT_EQ(w.folderFiles(), QStringList()) << c.what;
        EXPECT_EQ(updater.installerPath(), std::nullopt) << c.what;
        // With nothing verified, quitting must not even ask for an installer command.
        runTask(updater.installOnQuit());
        EXPECT_TRUE(w.asked.isEmpty()) << c.what;
    }
}

TEST(Updater, looksAtAnEarlierDownloadAgainAtEachUse) {
    World w;
    w.make();
    ASSERT_EQ(w.checkAndSettle(), UpdateState::downloaded);
    ASSERT_EQ(w.first.asked(installerPath), 1);
    const QString installed = QDir(w.folder).filePath(fileName);

    // Another run of the program finds it whole and downloads nothing.
    Updater& second = w.make();
    // The file from the first run is checked against the feed and taken as it is. The installer's
    // request count therefore stays at 1.
    runTask(second.checkNow());
    EXPECT_EQ(second.state(), UpdateState::downloaded);
    EXPECT_EQ(second.installerPath(), installed);
    EXPECT_EQ(w.first.asked(installerPath), 1);

    // Changed after it was verified (same size, one byte other): it is not started at quit.
    {
        QFile file(installed);
        // Opening for reading and writing keeps the content, where writing alone would empty the
        // file and change its size.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(1000);
        // The complement differs from the old byte whatever that was, so the file is sure to have
        // changed.
        file.write(QByteArray(1, char(~w.installer.at(1000))));
    }
    runTask(second.installOnQuit());
    // The file is verified again at quit, before the command is asked for. The result of the
    // earlier check is not relied on.
    EXPECT_TRUE(w.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(w.record));

    // Nor is it taken as downloaded by the next check: the installer comes again.
    Updater& third = w.make();
    EXPECT_EQ(w.checkAndSettle(), UpdateState::downloaded);
    EXPECT_EQ(w.first.asked(installerPath), 2);
    runTask(third.installOnQuit());
    ASSERT_TRUE(runUntil([&] { return QFile::exists(w.record); }));
    EXPECT_EQ(w.recorded(), QStringList{installed});
}

TEST(Updater, aDownloadThatStallsTimesOutAndLeavesNoPart) {
    World w;
    Reply slow = Reply::text(w.installer, "application/octet-stream");
    // At 16 KB a second the 300 KB would take about 19 seconds, so the download is still under way
    // when the clock jumps.
    slow.bytesPerSecond = 16 * 1024;
    w.first.server.route("GET", installerPath, slow);
    Updater& updater = w.make();
    runTask(updater.checkNow());
    ASSERT_EQ(updater.state(), UpdateState::downloading);
    // The part file has to exist first. Otherwise the empty folder at the end would not show that
    // it was removed.
    ASSERT_TRUE(runUntil([&] { return w.folderFiles().contains(fileName + QStringLiteral(".part")); }));
    // One millisecond past the limit on the fake clock. The next wait lets the download's task
    // notice it and clean up.
    w.clock.advance(Updater::pieceLimitMs + 1);
    ASSERT_TRUE(runUntil([&] { return updater.state() != UpdateState::downloading; }));
    EXPECT_EQ(updater.state(), UpdateState::error);
    EXPECT_EQ(updater.error(), QStringLiteral("The update server took too long to answer"));
    EXPECT_EQ(w.folderFiles(), QStringList());
}

TEST(Updater, downloadsOnlyIntoAFolderOfTheUsersOwn) {
    struct Case {
        const char* what;
        // Plants the obstacle before the updater exists. An ASSERT in it leaves only this
        // function, so the test would go on to its own checks.
        std::function<void(World&, const QString& elsewhere)> plant;
        const char* words;
    };
    const Case cases[] = {
        {"a link to another folder",
         [](World& w, const QString& elsewhere) {
             // Only the parent is made, because the link has to take the folder's own place.
             QDir().mkpath(QFileInfo(w.folder).absolutePath());
             ASSERT_TRUE(QFile::link(elsewhere, w.folder));
         },
         "is a link"},
        {"a folder others can reach",
         [](World& w, const QString&) {
             QDir().mkpath(w.folder);
             // Set after the folder is made, so that the process's mask cannot take the rights for
             // others away.
             QFile::setPermissions(w.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther | QFile::WriteOther);
         },
         "Other users can reach"},
        {"a file in its place",
         [](World& w, const QString&) {
             QDir().mkpath(QFileInfo(w.folder).absolutePath());
             QFile file(w.folder);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        World w;
        const QString elsewhere = w.dir.filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(elsewhere);
        c.plant(w, elsewhere);
        Updater& updater = w.make();
        EXPECT_EQ(w.checkAndSettle(), UpdateState::error) << c.what;
        EXPECT_TRUE(updater.error().value_or(QString()).contains(QLatin1String(c.words)))
            << c.what << ": " << updater.error().value_or(QString()).toStdString();
        // The folder is looked at before the installer is asked for, so a refusal costs no
        // download.
        EXPECT_EQ(w.first.asked(installerPath), 0) << c.what;
        // Shows that nothing was written through the link. In the other cases the folder is simply
        // unused.
        EXPECT_TRUE(QDir(elsewhere).isEmpty()) << c.what;
    }
}

TEST(Updater, usesTheSecondOriginWhenTheFirstDoesNotAnswer) {
    World w;
    w.second.offer(w.installer, w.key);
    app::UpdaterParts parts = w.parts();
    // A port with no listener refuses the connection at once, so moving on to the second origin
    // needs no time-out.
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/").arg(kstest::closedLoopbackPort()));
    parts.origins = {closed, w.second.origin()};
    Updater& updater = w.make(std::move(parts));
    EXPECT_EQ(w.checkAndSettle(), UpdateState::downloaded) << updater.error().value_or(QString()).toStdString();
    EXPECT_EQ(updater.origin(), w.second.origin());
    EXPECT_EQ(w.second.asked(feedPath), 1);
    EXPECT_EQ(w.second.asked(installerPath), 1);
    const std::optional<QList<app::ReleaseEntry>> notes = runTask(updater.fetchChangelog());
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 1);
    EXPECT_EQ(notes->first().version, QStringLiteral("1.10.0"));
    EXPECT_EQ(w.second.asked(QStringLiteral("/changelog")), 1);
    // The check, the download and the changelog all used this origin, but it was probed a single
    // time.
    EXPECT_EQ(w.second.asked(QStringLiteral("/updates/1")), 1); // found once, then remembered

    // Neither answers: the second is asked, not remembered, and the failure told.
    World none;
    app::UpdaterParts closedParts = none.parts();
    closedParts.origins = {closed, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(kstest::closedLoopbackPort()))};
    Updater& lost = none.make(std::move(closedParts));
    EXPECT_EQ(none.checkAndSettle(), UpdateState::error);
    EXPECT_EQ(lost.error(), QStringLiteral("No connection to the update server"));
    // An origin that did not answer must not be kept, so that a later call can look for one again.
    EXPECT_EQ(lost.origin(), std::nullopt);
    EXPECT_EQ(runTask(lost.fetchChangelog()), std::nullopt);
}

TEST(Updater, readsOnlyAFeedThatKeepsToItsRules) {
    // 128 digits are the 64 bytes of a SHA-512 digest. Feeds that are never downloaded need just
    // the right form, not a true digest.
    const QString digest = QString(128, QLatin1Char('a'));
    struct Case {
        const char* what;
        nlohmann::ordered_json feed;
        bool readable;
    };
    const Case cases[] = {
        {"a whole feed", {{"version", "1.2.0"}, {"file", "setup.run"}, {"sha512", digest.toStdString()}, {"size", 10}}, true},
        {"a parent step", {{"version", "1.2.0"}, {"file", "..run"}, {"sha512", digest.toStdString()}, {"size", 10}}, false},
        {"a slash", {{"version", "1.2.0"}, {"file", "a/setup.run"}, {"sha512", digest.toStdString()}, {"size", 10}}, false},
        {"a backslash", {{"version", "1.2.0"}, {"file", "a\\setup.run"}, {"sha512", digest.toStdString()}, {"size", 10}}, false},
        {"an empty name", {{"version", "1.2.0"}, {"file", ""}, {"sha512", digest.toStdString()}, {"size", 10}}, false},
        {"127 digits", {{"version", "1.2.0"}, {"file", "setup.run"}, {"sha512", digest.left(127).toStdString()}, {"size", 10}}, false},
        {"not hexadecimal", {{"version", "1.2.0"}, {"file", "setup.run"}, {"sha512", (digest.left(127) + "g").toStdString()}, {"size", 10}}, false},
        {"the size as a text", {{"version", "1.2.0"}, {"file", "setup.run"}, {"sha512", digest.toStdString()}, {"size", "10"}}, false},
        {"no version", {{"file", "setup.run"}, {"sha512", digest.toStdString()}, {"size", 10}}, false},
        {"not an object", nlohmann::ordered_json::array({1, 2}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(app::FeedRelease::parse(c.feed).has_value(), c.readable) << c.what;
    const std::optional<app::FeedRelease> upper = app::FeedRelease::parse(
        {{"version", "1.2.0"}, {"file", "setup.run"}, {"sha512", QString(128, QLatin1Char('F')).toStdString()}, {"size", 10}});
    ASSERT_TRUE(upper);
    // Digests are kept in lower case, so later comparisons need not mind how the feed wrote them.
    EXPECT_EQ(upper->sha512, QString(128, QLatin1Char('f')));

    // On the real service: an unreadable feed, and one that offers nothing newer.
    World w;
    w.first.server.route("GET", feedPath, Reply::json(feedOf("1.10.0", QStringLiteral("../setup.run"), digest, 10)));
    Updater& updater = w.make();
    runTask(updater.checkNow());
    EXPECT_EQ(updater.state(), UpdateState::error);
    EXPECT_EQ(updater.error(), QStringLiteral("The update server sent a feed this version cannot read"));
    EXPECT_FALSE(w.settings.updateCheckedAt()); // only a feed read counts as a check
    // The feed offers the running version itself. That is no update, but it was read, so the check
    // time is now set.
    w.first.server.route("GET", feedPath, Reply::json(feedOf("1.9.9", fileName, digest, 10)));
    runTask(updater.checkNow());
    EXPECT_EQ(updater.state(), UpdateState::none);
    EXPECT_TRUE(w.settings.updateCheckedAt());
    w.first.server.route("GET", feedPath, Reply::withStatus(503));
    runTask(updater.checkNow());
    EXPECT_EQ(updater.error(), QStringLiteral("The update server answered 503"));
    // A feed past its cap, with or without a declared length, is told with the cap's real size.
    Reply large = Reply::json(QByteArray(Updater::longestFeed + 1, ' '));
    for (const bool declared : {true, false}) {
        // Without a declared length the excess comes to light only as the body is read. Both ways
        // have to give the same words.
        large.declaresLength = declared;
        w.first.server.route("GET", feedPath, large);
        runTask(updater.checkNow());
        EXPECT_EQ(updater.error(), QStringLiteral("The answer could not be read: it is larger than 64 KB.")) << declared;
    }
}

TEST(Updater, checksOnItsScheduleAfterSleepAndOnFocus) {
    World w;
    // The feed offers the running version, so each check ends in none and no download disturbs the
    // schedule.
    w.first.server.route("GET", feedPath, Reply::json(feedOf("1.9.9", fileName, QString(128, QLatin1Char('a')), 10)));
    Updater& updater = w.make();
    updater.start();
    // The check has to have begun by the time the clock stops. If it has not, the answer is false
    // at once, without waiting for one that comes later.
    const auto checked = [&] {
        if (updater.state() != UpdateState::checking) return false;
        return runUntil([&] { return updater.state() == UpdateState::none; });
    };

    w.clock.advance(Updater::firstCheckMs - 1);
    EXPECT_EQ(updater.state(), UpdateState::idle);
    w.clock.advance(1);
    ASSERT_TRUE(checked()) << "5 s after the start";
    // The time is stored by a task that can end after the state has changed. The focus rule needs
    // it, so it is waited for.
    ASSERT_TRUE(runUntil([&] { return w.settings.updateCheckedAt().has_value(); }));

    w.clock.advance(10 * 60'000);
    updater.onWindowFocus();
    EXPECT_EQ(updater.state(), UpdateState::none) << "a focus 10 minutes after a check, and the minute ticks";
    // 10 and 21 minutes make 31 since the check. The focus before this one started no check and so
    // did not begin the count anew.
    w.clock.advance(21 * 60'000);
    updater.onWindowFocus();
    EXPECT_TRUE(checked()) << "a focus 31 minutes after a check";

    // The hourly check counts from start(), not from the last check. The first check's delay and
    // 31 minutes have already passed, so this stops one millisecond before it is due.
    w.clock.advance(Updater::hourlyMs - Updater::firstCheckMs - 31 * 60'000 - 1);
    EXPECT_EQ(updater.state(), UpdateState::none);
    w.clock.advance(1);
    EXPECT_TRUE(checked()) << "the hourly check";

    w.clock.sleepFor(60 * 60'000); // an hour asleep: the timers stand still, the wall clock moves on
    // One tick is enough: it compares the wall clock with the last check and sees the hour that
    // the timers missed.
    w.clock.advance(Updater::tickMs);
    EXPECT_TRUE(checked()) << "the first tick after a sleep";
    // The first check, the focus, the hourly one and the one after the sleep. A fifth request
    // would mean that a focus or tick checked too early.
    EXPECT_EQ(w.first.asked(feedPath), 4);

    // After this no timer may remain that could call into an updater about to be destroyed.
    updater.dispose();
    EXPECT_EQ(w.clock.activeTimerCount(), 0);
}

TEST(Updater, cutsLongFailureWordsBeforeASurrogatePair) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xB5"); // one character in two UTF-16 units
    // The pair takes units 200 and 201. A cut at 200 would keep its first half alone, which is no
    // valid text, so the words end after 199.
    const QString text = QString(199, QLatin1Char('x')) + pair + QStringLiteral("tail");
    const QString words = app::updateWords(std::make_exception_ptr(ks::Error(text)));
    EXPECT_EQ(words, QString(199, QLatin1Char('x')));
    const QString plain = QString(250, QLatin1Char('y'));
    // Without a pair at the cut the full 200 units are kept.
    EXPECT_EQ(app::updateWords(std::make_exception_ptr(ks::Error(plain))).size(), 200);
    // For an UpdateFailure of this kind the words come from the kind, and the text it was made
    // with is not shown.
    EXPECT_EQ(app::updateWords(std::make_exception_ptr(app::UpdateFailure(app::UpdateFailure::Kind::timeout, "x"))),
              QStringLiteral("The update server took too long to answer"));
}

} // namespace
