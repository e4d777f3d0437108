// The release notes panel and the update toast over a real updater, against an update service
// on 127.0.0.1 that offers a signed installer and its release notes: which notes show and with
// which badges, the server's notes asked again when an update becomes pending, and the toast's
// states, keyed dismissals and refusal of an installer whose signature does not hold.
#include "app/start/store_tree.h"
#include "app/updates/updater.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings_dialog/settings_place.h"
#include "platform/update_installation.h"
#include "app/ui/settings/updates/update_toast.h"
#include "app/ui/settings/updates/whats_new_panel.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_signing_key.h"

#include <QCryptographicHash>
#include <QQmlContext>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace app;
using kstest::runTask;
using kstest::runUntil;
using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;

namespace {

// The default gives each release one note, because a release without notes is left out of the
// panel's list. Pass {} to build such a release.
ReleaseEntry entry(const char* version, QList<ReleaseNote> notes = {{NoteType::fix, QStringLiteral("A fix"), {}}}) {
    return ReleaseEntry{QString::fromLatin1(version), QStringLiteral("2026-03-07"), std::move(notes)};
}

QStringList versionsOf(const QList<ReleaseEntry>& entries) {
    QStringList versions;
    for (const ReleaseEntry& e : entries) versions.append(e.version);
    return versions;
}

// The first argument is the fetched list, the second the shipped one. No fetched list falls back
// to the shipped notes, but a fetched empty list is an answer and shows nothing.
TEST(WhatsNew, theFetchedNotesWinEvenEmptyReleasesWithoutNotesGoAndTheNewestComeFirst) {
    const QList<ReleaseEntry> shipped{entry("1.9.0"), entry("1.10.0"), entry("1.2"), entry("2.0.0", {})};
    // Versions compare number by number: 1.10.0 stands above 1.9.0, where a text sort would put it
    // below. 2.0.0 would lead, but it has no notes.
    EXPECT_EQ(versionsOf(whatsNewEntries(std::nullopt, shipped)), (QStringList{"1.10.0", "1.9.0", "1.2"}));
    EXPECT_EQ(versionsOf(whatsNewEntries(QList<ReleaseEntry>{}, shipped)), QStringList());
    EXPECT_EQ(versionsOf(whatsNewEntries(QList<ReleaseEntry>{entry("1.11.0")}, shipped)), QStringList{"1.11.0"});
    EXPECT_EQ(versionsOf(whatsNewEntries(std::nullopt, std::nullopt)), QStringList());

    const struct {
        const char* version;
        const char* running;
        // Against a running 1.9.0, the same version is "Your version", a newer one is "Not
        // installed yet" and an older one has no badge. With the running version unknown, even
        // 1.10.0 gets none.
        const char* badge; // empty: none
    } badges[] = {{"1.9.0", "1.9.0", "Your version"},
                  {"1.10.0", "1.9.0", "Not installed yet"},
                  {"1.8.0", "1.9.0", ""},
                  {"1.10.0", "", ""}};
    for (const auto& b : badges) {
        SCOPED_TRACE(b.version);
        const std::optional<ReleaseBadge> badge = releaseBadge(QString::fromLatin1(b.version), QString::fromLatin1(b.running));
        // No badge is compared as an empty text, so one table column covers both outcomes.
        EXPECT_EQ(badge ? badge->text : QString(), QString::fromLatin1(b.badge));
    }
    EXPECT_EQ(noteBadge(NoteType::breaking).text, QStringLiteral("Heads up"));
    EXPECT_EQ(noteBadge(NoteType::fix).tone, QStringLiteral("ok"));
    // The country matters, not the language alone: English is month first for the United States
    // but not for the United Kingdom.
    EXPECT_TRUE(monthFirstIn(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_FALSE(monthFirstIn(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    EXPECT_FALSE(monthFirstIn(QLocale(QLocale::Spanish, QLocale::Mexico)));
}

// One origin of the update service, offering version 1.10.0 signed with the test's key, and its
// release notes: three versions with notes and one without.
struct UpdateService {
    TestHttpServer server;
    kstest::TestSigningKey key;
    // The content is arbitrary. The feed's size and hash and the signature are all derived from
    // these bytes, so they stay in agreement if the bytes change.
    QByteArray installer = QByteArray(64 * 1024, 'k');
    QTemporaryDir dir;
    kstest::FakeClock clock;
    kstest::SettingsWorld world;
    int quits = 0;
    // Declared last and so destroyed first, while the settings, the clock and the server it was
    // given still exist.
    std::unique_ptr<Updater> updater;

    UpdateService() {
        const QString file = QStringLiteral("Kestrand Setup 1.10.0.run");
        // The raw digest bytes are what gets signed, while the feed carries the same digest as hex
        // text.
        const QByteArray digest = QCryptographicHash::hash(installer, QCryptographicHash::Sha512);
        const nlohmann::ordered_json feed{{"version", "1.10.0"}, {"file", file.toStdString()},
                                          {"sha512", digest.toHex().toStdString()}, {"size", installer.size()}};
        server.route("GET", QStringLiteral("/updates/1"), Reply::text("updates"));
        server.route("GET", QStringLiteral("/updates/1/latest.json"), Reply::json(QByteArray::fromStdString(feed.dump())));
        server.route("GET", QStringLiteral("/updates/1/") + file, Reply::text(installer, "application/octet-stream"));
        server.route("GET", QStringLiteral("/updates/1/") + file + QStringLiteral(".sig"),
                     Reply::text(key.sign(digest), "application/octet-stream"));
        // The versions and the notes within 1.9.9 are deliberately out of display order, so the
        // tests can see the sorting. 1.9.5 has no notes, which leaves three releases to show out
        // of four.
        server.route("GET", QStringLiteral("/changelog"), Reply::json(R"({"versions":[
            {"version":"1.9.9","date":"2026-01-10","notes":[{"type":"fix","title":"Steadier"},
                {"type":"breaking","title":"Old presets go","body":"Read this first.\n\n- one\n- two\n- three"}]},
            {"version":"1.10.0","date":"2026-02-01","notes":[{"type":"feature","title":"Faster"}]},
            {"version":"1.8.0","date":"2025-12-01","notes":[{"type":"improvement","title":"Older"}]},
            {"version":"1.9.5","date":"2026-01-01","notes":[]}]})"));
    }

    // Separate from the constructor so that a test can change settings or replace a route before
    // the updater exists. A second call destroys the first updater, and references to it then
    // dangle.
    Updater& make() {
        UpdaterParts parts;
        parts.target.installed = true;
        // The launch command is built on /bin/true, which just exits with success, so a restart in
        // a test installs nothing.
        parts.target.installerCommand = [](const QString& path, bool relaunch, const QString&) {
            return platform::UpdateInstallation::launchFor({QStringLiteral("/bin/true")}, path, relaunch);
        };
        parts.origins = {server.url(QStringLiteral("/"))};
        parts.publicKey = key.publicKey();
        parts.downloadFolder = dir.filePath(QStringLiteral("cache/kestrand-update"));
        parts.clock = &clock;
        // Quitting is only counted, so the test process lives on and can check that it was asked
        // for. The lambda holds this, so the struct must stay where it was built.
        parts.quit = [this] { ++quits; };
        // The running version is 1.9.9, below the 1.10.0 of the feed, so a check finds an update.
        // The badges in the panel tests rest on this pair.
        updater = std::make_unique<Updater>(QStringLiteral("1.9.9"), world.settings, std::move(parts));
        return *updater;
    }
};

TEST(WhatsNew, theServersNotesReplaceTheShippedOnesAndAreAskedAgainWhenAnUpdateIsPending) {
    UpdateService service;
    // With automatic updates off, the check further down stops at available and does not go on to
    // download.
    runTask(service.world.settings.setAutoUpdate(false));
    Updater& updater = service.make();
    WhatsNewModel news;
    news.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    news.setUpdater(&updater);
    // The shipped notes first, then the server's.
    ASSERT_TRUE(runUntil([&] { return !news.releases().isEmpty(); }));
    // Waits for the server's top release, since the shipped notes may fill the list first. On an
    // empty list value(0) gives an invalid QVariant, so the condition is simply false.
    ASSERT_TRUE(runUntil([&] { return news.releases().value(0).toMap().value("version") == QStringLiteral("1.10.0"); }));
    EXPECT_EQ(service.server.requestsFor(QStringLiteral("/changelog")).size(), 1);

    const QVariantList shown = news.releases();
    ASSERT_EQ(shown.size(), 2); // the newest two of three with notes
    EXPECT_TRUE(news.earlierShown());
    const QVariantMap newest = shown[0].toMap();
    EXPECT_EQ(newest.value("date").toString(), QStringLiteral("February 1, 2026"));
    EXPECT_EQ(newest.value("badge").toString(), QStringLiteral("Not installed yet"));
    const QVariantMap running = shown[1].toMap();
    EXPECT_EQ(running.value("badge").toString(), QStringLiteral("Your version"));
    // Heads up before the fix, whatever the document's order; the body a paragraph and three bullets.
    const QVariantList notes = running.value("notes").toList();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].toMap().value("badge").toString(), QStringLiteral("Heads up"));
    EXPECT_EQ(notes[0].toMap().value("weight").toInt(), 600);
    EXPECT_EQ(notes[1].toMap().value("weight").toInt(), 500);
    // The body becomes one block for each paragraph or list, not for each line: a block with
    // "text", then a single block whose "items" hold all three bullets.
    const QVariantList blocks = notes[0].toMap().value("blocks").toList();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].toMap().value("text").toString(), QStringLiteral("Read this first."));
    EXPECT_EQ(blocks[1].toMap().value("items").toStringList(), (QStringList{"one", "two", "three"}));

    news.expand();
    EXPECT_EQ(news.releases().size(), 3);
    EXPECT_FALSE(news.earlierShown());
    // The third release is 1.8.0, older than the running 1.9.9, so it has no badge.
    EXPECT_EQ(news.releases()[2].toMap().value("badge").toString(), QString());

    // An update becomes pending: the notes are asked again, once; their answer redraws the panel.
    int redrawn = 0;
    // Connected only now, so the redraws of the first load are not counted and the wait below
    // needs a new one.
    QObject::connect(&news, &WhatsNewModel::changed, [&] { ++redrawn; });
    runTask(updater.checkNow());
    ASSERT_EQ(updater.state(), UpdateState::available);
    ASSERT_TRUE(runUntil([&] { return redrawn > 0; }));
    EXPECT_EQ(service.server.requestsFor(QStringLiteral("/changelog")).size(), 2);
}

TEST(WhatsNew, withoutTheServersNotesTheShippedOnesShowAndAnEmptyListSaysSo) {
    WhatsNewModel news;
    ASSERT_TRUE(runUntil([&] { return !news.releases().isEmpty(); }));
    EXPECT_FALSE(news.noNotes());
    EXPECT_EQ(news.releases().size(), std::min<qsizetype>(loadBundledChangelog().size(), WhatsNewModel::newestShown));

    // A copy that cannot update itself fetches nothing: the shipped notes stay.
    UpdateService service;
    UpdaterParts parts;
    parts.target.installed = false;
    Updater dev(QStringLiteral("0.1.0"), service.world.settings, std::move(parts));
    news.setUpdater(&dev);
    // Gives anything queued by setUpdater a chance to run, so that the checks below would notice
    // if it had emptied the list.
    QCoreApplication::processEvents();
    EXPECT_FALSE(news.releases().isEmpty());
    EXPECT_EQ(news.releases()[0].toMap().value("badge").toString(), QStringLiteral("Your version"));
}

TEST(UpdateToast, eachStateHasItsCardAndADismissalLastsUntilTheStateChanges) {
    const struct {
        UpdateState state;
        const char* title;
        // An empty text means a card without a button, as while downloading, when there is nothing
        // to press.
        const char* button;
    } cases[] = {{UpdateState::available, "Version 2.0 is available", "Update now"},
                 {UpdateState::downloading, "Downloading version 2.0", ""},
                 {UpdateState::downloaded, "Version 2.0 is ready", "Restart now"}};
    for (const auto& c : cases) {
        const std::optional<UpdateToastLook> look = updateToastLook(c.state, QStringLiteral("2.0"));
        ASSERT_TRUE(look);
        EXPECT_EQ(look->title, QString::fromLatin1(c.title));
        EXPECT_EQ(look->button, QString::fromLatin1(c.button));
    }
    // These states have no card at all, so a failed update raises no toast either.
    for (UpdateState state : {UpdateState::idle, UpdateState::dev, UpdateState::checking, UpdateState::none, UpdateState::error})
        EXPECT_FALSE(updateToastLook(state, QStringLiteral("2.0")));

    UpdateService service;
    runTask(service.world.settings.setAutoUpdate(false));
    Updater& updater = service.make();
    UpdateToastModel toast;
    toast.setUpdater(&updater);
    EXPECT_FALSE(toast.shown());
    runTask(updater.checkNow());
    ASSERT_EQ(updater.state(), UpdateState::available);
    EXPECT_TRUE(toast.shown());
    EXPECT_EQ(toast.title(), QStringLiteral("Version 1.10.0 is available"));
    // The dismissal holds for the available state only; the next state brings the toast back,
    // which the titles collected below show.
    toast.dismiss();
    EXPECT_FALSE(toast.shown());

    // "Update now" downloads, checks the installer and restarts: the toast is back at each new state.
    QList<QString> titles;
    // The signal can come more than once for the same card, so a title is added only when it
    // differs from the last. Connecting after the dismissal keeps the available card out of the
    // list.
    QObject::connect(&toast, &UpdateToastModel::changed, [&] {
        if (toast.shown() && (titles.isEmpty() || titles.last() != toast.title())) titles.append(toast.title());
    });
    toast.press();
    // A failed wait prints the updater's own error, which tells a rejected installer from a slow
    // one.
    ASSERT_TRUE(runUntil([&] { return updater.state() == UpdateState::downloaded; }, std::chrono::seconds(20)))
        << updater.error().value_or(QString()).toStdString();
    EXPECT_EQ(titles, (QList<QString>{QStringLiteral("Downloading version 1.10.0"), QStringLiteral("Version 1.10.0 is ready")}));
    EXPECT_TRUE(toast.shown());
    EXPECT_EQ(toast.button(), QStringLiteral("Restart now"));
    // One press at available carries through to the quit: nothing here presses "Restart now".
    ASSERT_TRUE(runUntil([&] { return service.quits == 1; }));
    toast.dismiss();
    EXPECT_FALSE(toast.shown());
}

TEST(UpdateToast, anInstallerWhoseSignatureDoesNotHoldIsNeverOfferedAsReady) {
    UpdateService service;
    // Replaces the good signature from the constructor before anything is fetched. The key is the
    // right one but the signed bytes are not the installer's digest, so it is the match with the
    // installer that fails.
    service.server.route("GET", QStringLiteral("/updates/1/Kestrand Setup 1.10.0.run.sig"),
                         Reply::text(service.key.sign("something else"), "application/octet-stream"));
    Updater& updater = service.make(); // automatic updates on: the check downloads at once
    UpdateToastModel toast;
    toast.setUpdater(&updater);
    runTask(updater.checkNow());
    // Waits for the download to end either way, so an installer wrongly accepted fails the next
    // check at once and does not run into the time limit.
    ASSERT_TRUE(runUntil([&] { return updater.state() != UpdateState::downloading; }, std::chrono::seconds(20)));
    EXPECT_EQ(updater.state(), UpdateState::error);
    EXPECT_FALSE(toast.shown());
    EXPECT_EQ(service.quits, 0);
}

// The Updates page of the real dialog with an update waiting, and the toast over a window.
const char* const updatesHostQml = R"(
import QtQuick
import Kestrand

Rectangle {
    id: root
    color: "#0B0B0F"
    property var route: null
    function open(page) { route = SettingsDialogHost.showSettingsDialog(root, page, "") }
    UpdateToast {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 90
    }
}
)";

TEST(UpdatePanelsScreen, theUpdatesPageShowsTheNotesAndTheToastFloatsUntilDismissed) {
    UpdateService service;
    runTask(service.world.settings.setAutoUpdate(false));
    Updater& updater = service.make();
    runTask(updater.checkNow());
    ASSERT_EQ(updater.state(), UpdateState::available);
    StoreTree tree;
    tree.give(QStringLiteral("AppSettings"), &service.world.settings);
    tree.give(QStringLiteral("Updater"), &updater);
    // The remembered place is shared by the whole process. Resetting it keeps a page, search or
    // scroll left by an earlier test out of this one.
    SettingsPlace::last() = SettingsPlace{};
    // The builder is process-wide too and must be set before the dialog opens; the last line of
    // the test clears it for the tests that follow.
    SettingsRegistry::setBuilder(settingsPages);

    {
        // The inner block destroys the scene before the builder is cleared and before the tree and
        // the updater that its QML uses. The callback puts the stores into the context of the
        // scene's engine under the name "stores".
        kstest::QmlScene scene(QString::fromLatin1(updatesHostQml), QSize(1100, 900), [&](QQmlEngine& engine) {
            engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
        });
        ASSERT_TRUE(scene.item(QStringLiteral("updateToastTitle")));
        EXPECT_EQ(scene.property(QStringLiteral("updateToastTitle"), "text").toString(),
                  QStringLiteral("Version 1.10.0 is available"));
        for (int i = 0; i < 3; ++i) scene.waitForFrame();
        scene.save(QStringLiteral("update_toast_available"));
        scene.click(scene.centreOf(scene.item(QStringLiteral("updateToastDismiss"))));
        // The card still exists after the dismissal and is only hidden, so the check is on
        // visibility and not on a missing item.
        EXPECT_FALSE(scene.item(QStringLiteral("updateToastCard"))->isVisible());

        // A QML function takes its untyped arguments as QVariant, so the page name has to be
        // wrapped for the call to find it.
        QMetaObject::invokeMethod(scene.root(), "open", Q_ARG(QVariant, QStringLiteral("updates")));
        ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("whatsNewPanel")) != nullptr; }));
        // The item must exist and be visible: the button for earlier releases shows only while
        // some are held back, here one of three.
        ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("whatsNewEarlier")) != nullptr &&
                                          scene.item(QStringLiteral("whatsNewEarlier"))->isVisible(); }));
        for (int i = 0; i < 4; ++i) scene.waitForFrame();
        scene.save(QStringLiteral("settings_updates_whats_new"));
        QStringList bullets;
        // Hidden bullet items are skipped. The three that remain come from the breaking note of
        // 1.9.9, the one note here whose body has a list.
        for (QQuickItem* bullet : scene.items(QStringLiteral("whatsNewBullet")))
            if (bullet->isVisible()) bullets.append(bullet->property("text").toString());
        EXPECT_EQ(bullets, (QStringList{QStringLiteral("\u2022  one"), QStringLiteral("\u2022  two"),
                                        QStringLiteral("\u2022  three")}));
    }
    SettingsRegistry::setBuilder({});
}

} // namespace
