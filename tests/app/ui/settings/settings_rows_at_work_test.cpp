// What a row of the program's settings pages does to the part of the program that reads its
// setting, each written through the row itself as the dialog writes it: the player's queue, the
// player bar's format tag over a real player playing files the fixtures make, the lyrics service
// against an LRCLIB server on 127.0.0.1, and the sidebar's sections.
#include "app/core/lyrics/lyrics_parts.h"
#include "app/core/lyrics/lyrics_service.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/shell/sidebar/sidebar_model.h"
#include "tests/app/core/lyrics/lyrics_test_support.h"
#include "tests/app/ui/now_playing/bar/bar_world.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QQuickItem>

using namespace app;
using kstest::runTask;
using kstest::runUntil;

namespace {

// The row of that id in the program's pages, as the kind the test writes through.
template <typename Row>
const Row& pageRow(const QList<SettingPageDef>& pages, const char* id) {
    const std::optional<SettingHit> hit = findSettingRow(pages, QString::fromLatin1(id));
    if (!hit) throw std::runtime_error(std::string("no row ") + id);
    return dynamic_cast<const Row&>(*hit->row);
}

QStringList queueTitles(const PlayerService& player) {
    QStringList titles;
    for (const QueueEntryPtr& entry : player.entries()) titles.append(entry->track.title);
    return titles;
}

} // namespace

TEST(SettingRowsAtWork, clearingTheQueueOnPlayDecidesWhetherAPlayReplacesTheQueueOrGoesOnTopOfIt) {
    kstest::BarWorld world;
    AppSettings& settings = world.scope->settings;
    world.player->useSettings(settings);
    const QList<SettingPageDef> pages = settingsPages({&settings, &world.tree});
    const auto& clearOnPlay = pageRow<SwitchRow>(pages, "queue.clearOnPlay");
    const QList<ks::Track> first{world.track(QStringLiteral("a1"), QStringLiteral("Low Tide"), 30),
                                 world.track(QStringLiteral("a2"), QStringLiteral("High Water"), 30)};
    const QList<ks::Track> second{world.track(QStringLiteral("b1"), QStringLiteral("Breakwater"), 30),
                                  world.track(QStringLiteral("b2"), QStringLiteral("Salt"), 30)};
    const QList<ks::Track> third{world.track(QStringLiteral("c1"), QStringLiteral("Gulls"), 30)};

    runTask(clearOnPlay.set(settings, true));
    world.play(first);
    world.play(second);
    EXPECT_EQ(queueTitles(*world.player), (QStringList{QStringLiteral("Breakwater"), QStringLiteral("Salt")}));

    // Off, a new play goes on top of the queue, after the playing track, and what was there stays.
    runTask(clearOnPlay.set(settings, false));
    runTask(world.player->playContext(&world.library(), third, QStringLiteral("Gulls"), {}), std::chrono::seconds(20));
    ASSERT_TRUE(runUntil([&] { return world.player->currentEntry() && world.player->currentEntry()->track.title == QStringLiteral("Gulls"); },
                         std::chrono::seconds(20)));
    EXPECT_EQ(queueTitles(*world.player),
              (QStringList{QStringLiteral("Breakwater"), QStringLiteral("Gulls"), QStringLiteral("Salt")}));
}

TEST(SettingRowsAtWork, formatTagsOffHideThePlayerBarsFormatTag) {
    kstest::BarWorld world;
    AppSettings& settings = world.scope->settings;
    const QList<SettingPageDef> pages = settingsPages({&settings, &world.tree});
    const auto& show = pageRow<SwitchRow>(pages, "format.show");
    const auto& onTheBar = pageRow<SwitchRow>(pages, "playbar.format");
    // The bar's own switch for the tag, on the Window page.
    if (!onTheBar.value(settings)) runTask(onTheBar.set(settings, true));
    kstest::QmlScene& scene = world.show(kstest::barQml, QSize(1280, 120));
    ks::Track flac = world.track(QStringLiteral("f1"), QStringLiteral("Low Tide"), 30);
    flac.codec = QStringLiteral("flac");
    flac.bitrate = 1411;
    flac.sampleRate = 96000;
    flac.bitDepth = 24;
    world.play({flac});
    // With an equalizer in the program its tag stands in for the plain badge; either is the tag.
    const auto tagShown = [&] {
        for (const char* name : {"nowPlayingFormat", "eqFormatTag"}) {
            QQuickItem* tag = scene.item(QString::fromLatin1(name));
            if (tag && tag->isVisible()) return true;
        }
        return false;
    };
    ASSERT_TRUE(runUntil(tagShown));

    runTask(show.set(settings, false));
    ASSERT_TRUE(runUntil([&] { return !tagShown(); }));
    // The bar's switch now says why it does nothing.
    EXPECT_TRUE(onTheBar.blocked(settings).has_value());
    runTask(show.reset(settings));
    EXPECT_TRUE(runUntil(tagShown));
}

namespace {

// The lyrics service as the program makes it, reading "lyrics.online" from the settings, over
// a library whose server has no lyrics, and LRCLIB on a local server that logs every request.
struct LyricsWorld {
    LyricsWorld() {
        lrclib.addRecording(QStringLiteral("app/lyrics/lrclib_answers.json"));
        library->sources = {{QStringLiteral("s1"), &jellyfin}};
    }
    ~LyricsWorld() {
        service.dispose();
        jellyfin.releaseAnswers();
        kstest::awaitLyricsSaves(parts);
    }
    LrclibSettings lrclibSettings() const {
        LrclibSettings settings;
        settings.host = lrclib.url(QStringLiteral("/"));
        return settings;
    }
    // Shows the track and lets the wait before an unasked online lookup pass, until the card has
    // its answer.
    void showAndWait(int n) {
        service.show(kstest::lyricsTrack(QStringLiteral("s1~%1").arg(n), QStringLiteral("The Quiet Tides"),
                                         QStringLiteral("Harbour Lights"), 215'000, QStringLiteral("Low Water")));
        for (int i = 0; i < 50 && service.state()->kind == LyricsState::Kind::loading; ++i) {
            clock.advance(100);
            runUntil([] { return false; }, std::chrono::milliseconds(10));
        }
        runUntil([&] { return service.state()->kind != LyricsState::Kind::loading; });
    }

    kstest::SettingsWorld settingsWorld;
    kstest::FakeClock clock;
    kstest::TempAppSupport support;
    kstest::TestHttpServer lrclib;
    LyricsParts parts{[this] { return support.supportDir(); }, clock, lrclibSettings()};
    kstest::FakeBackend jellyfin{QStringLiteral("jf:1"), QStringLiteral("Jellyfin")};
    std::shared_ptr<kstest::TestLyricsLibrary> library = std::make_shared<kstest::TestLyricsLibrary>();
    AppSettings& settings = settingsWorld.settings;
    LyricsService service{[this] { return std::shared_ptr<LyricsLibrary>(library); },
                          [this] { return settings.findLyricsOnline(); },
                          [] { return std::pair<qint64, qint64>{0, 0}; },
                          {parts.lrclib, parts.cache, parts.srt, parts.user},
                          clock};
};

} // namespace

TEST(SettingRowsAtWork, findingLyricsOnlineOffAsksNoLyricsServer) {
    LyricsWorld world;
    const QList<SettingPageDef> pages = settingsPages(world.settingsWorld.context());
    const auto& online = pageRow<SwitchRow>(pages, "lyrics.online");

    runTask(online.set(world.settings, false));
    world.showAndWait(9);
    EXPECT_EQ(world.service.state()->kind, LyricsState::Kind::none);
    EXPECT_TRUE(world.lrclib.requests().isEmpty());

    // On again, the next track without lyrics is looked up there: the server was within reach.
    runTask(online.set(world.settings, true));
    world.showAndWait(10);
    EXPECT_EQ(world.lrclib.requests().size(), 1);
    // The synced answer is kept as an SRT file on a thread of its own: the test ends once that
    // write is done, so that nothing of it outlives the service.
    const QString srt = world.support.filePath(QStringLiteral("lyrics/srt/The Quiet Tides - Low Water - Harbour Lights.srt"));
    ASSERT_TRUE(runUntil([&] { return QFile::exists(srt); }));
    runUntil([] { return false; }, std::chrono::milliseconds(200));
}

TEST(SettingRowsAtWork, aSectionSwitchedOffOnTheWindowPageLeavesTheSidebar) {
    kstest::SettingsWorld world;
    StoreTree tree;
    tree.give(QStringLiteral("AppSettings"), &world.settings);
    SidebarModel sidebar;
    sidebar.setStores(&tree);
    const QList<SettingPageDef> pages = settingsPages(world.context());
    ASSERT_TRUE(sidebar.shownSections().contains(NavSection::genres));

    const auto& genres = pageRow<SwitchRow>(pages, "nav.genres");
    runTask(genres.set(world.settings, false));
    ASSERT_TRUE(runUntil([&] { return !sidebar.shownSections().contains(NavSection::genres); }));
    EXPECT_TRUE(sidebar.shownSections().contains(NavSection::albums));
    // The part's compound row counts it as a change of its own, and its reset brings it back.
    const SettingRowDef& sections = *findSettingRow(pages, QStringLiteral("nav.sections"))->row;
    EXPECT_TRUE(sections.isModified(world.settings));
    runTask(sections.reset(world.settings));
    EXPECT_TRUE(runUntil([&] { return sidebar.shownSections().contains(NavSection::genres); }));
}
