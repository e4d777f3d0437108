// The lyrics card in the real program: the app started as its host starts it, over a profile
// whose folder library holds an album of short tracks with a .lrc file beside each, played on
// libmpv. The card is opened while a track plays and stays open while the next one starts; it
// is closed, the engine collects what no script holds any more, and it is opened again over the
// first track. The program also quits after each way the card and the compact window can have
// been used.
#include "app/backends/local/local_backend.h"
#include "app/start/composition.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/playback/queue_entry.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/ui/shell/frame/shell_controls.h"
#include "app/ui/shell/frame/side_panel_state.h"
#include "app/windows/window_state.h"
#include "tests/app/start/hosted_program.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <algorithm>

using namespace std::chrono_literals;
using kstest::HostedProgram;
using kstest::runTask;
using kstest::runUntil;

namespace {

struct Song {
    QString file;
    QString title;
    QStringList lines; // one every second from the start
};

const QList<Song> songs = {
    {QStringLiteral("01 Harbour"), QStringLiteral("Harbour"), {QStringLiteral("Low tide at the harbour"), QStringLiteral("Ropes on the quay")}},
    {QStringLiteral("02 Breakwater"), QStringLiteral("Breakwater"), {QStringLiteral("Gulls over the breakwater"), QStringLiteral("Salt on the window")}},
};

QString lrcOf(const QStringList& lines) {
    QString text;
    for (int i = 0; i < lines.size(); ++i) text += QStringLiteral("[00:%1.00]%2\n").arg(i, 2, 10, QLatin1Char('0')).arg(lines[i]);
    return text;
}

// The album's files with their .lrc files, scanned into the profile's library as an earlier run
// would have left it.
void writeLibrary(const kstest::TempAppSupport& profile) {
    const QString music = profile.root() + QStringLiteral("/Music");
    std::vector<std::pair<QString, kstest::FixtureSound>> files;
    int number = 0;
    for (const Song& song : songs) {
        kstest::FixtureSound sound = kstest::soundOf(
            kstest::AudioFormat::Flac, {{"title", {song.title}}, {"artist", {QStringLiteral("Tide")}},
                                        {"album", {QStringLiteral("Shoreline")}}, {"tracknumber", {QString::number(++number)}}});
        sound.durationMs = 4000;
        files.emplace_back(QStringLiteral("Tide/") + song.file + QStringLiteral(".flac"), sound);
    }
    kstest::AudioFixtures::makeAll(music, files);
    for (const Song& song : songs) {
        QFile lrc(music + QStringLiteral("/Tide/") + song.file + QStringLiteral(".lrc"));
        ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
        lrc.write(lrcOf(song.lines).toUtf8());
    }
    const QString support = profile.supportDir();
    auto local = runTask(app::LocalBackend::open(support + QStringLiteral("/art"), support + QStringLiteral("/library.db")), 30s);
    runTask(local->addFolder(music), 30s);
    runTask(local->resume(), 60s);
    ASSERT_TRUE(runUntil([&] { return !local->isDraining(); }, 60s));
    ASSERT_EQ(runTask(local->trackTotal()), qint64(songs.size()));
    local->dispose();
}

// The running program's shell and player, once the library shows.
struct Shell {
    HostedProgram& program;
    QQuickItem* root = nullptr;
    app::ShellControls* controls = nullptr;
    app::SidePanelState* panel = nullptr;
    app::PlayerService* player = nullptr;
    QList<ks::Track> album;

    explicit Shell(HostedProgram& run) : program(run) {
        EXPECT_TRUE(runUntil([&] { return (root = program.item(QStringLiteral("libraryShell"))) != nullptr; }, 60s))
            << "the library shell did not show";
        if (!root) return;
        controls = root->property("controls").value<app::ShellControls*>();
        panel = controls ? controls->panel() : nullptr;
        player = program.stores()->reachAs<app::PlayerService>("PlayerService");
        album = runTask(program.composition().combined().tracks(std::nullopt), 30s);
        std::sort(album.begin(), album.end(), [](const ks::Track& a, const ks::Track& b) { return a.index < b.index; });
    }
    bool ready() const { return controls && panel && player && album.size() == songs.size(); }

    // The track that plays now, or none.
    std::optional<QString> playing() const {
        const auto entry = player->currentEntry();
        return entry ? std::optional(entry->track.id) : std::nullopt;
    }
    // Plays the album from its first track (after what played before, which the queue keeps).
    void playAlbum() {
        runTask(player->playContext(&program.composition().combined(), album, QStringLiteral("Shoreline"), {}), 30s);
        ASSERT_TRUE(runUntil([&] { return playing() == album[0].id; }, 30s));
    }
    // Opens or closes the side panel's lyrics card; a closed card has slid out and gone.
    void toggleLyrics(bool shown) {
        panel->toggleLyrics(false);
        ASSERT_TRUE(runUntil([&] { return panel->lyricsShown() == shown; }));
        if (!shown) ASSERT_TRUE(runUntil([&] { return !showsItem(QStringLiteral("lyricsCard")); }));
    }
    bool showsItem(const QString& name) const {
        return findShown([&](QQuickItem* item) { return item->objectName() == name; });
    }
    // A lyrics line with this text shows.
    bool shows(const QString& line) const {
        return findShown([&](QQuickItem* item) {
            return item->objectName() == QLatin1String("syncedLine") && item->property("text").toString() == line;
        });
    }
    bool findShown(const std::function<bool(QQuickItem*)>& wanted) const {
        QList<QQuickItem*> pending{program.window().contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeLast();
            if (!item->isVisible()) continue;
            if (wanted(item)) return true;
            pending.append(item->childItems());
        }
        return false;
    }
    void setCompact(bool compact) {
        controls->collapse(compact);
        app::WindowState* window = program.composition().windowState();
        ASSERT_TRUE(runUntil([&] { return window->collapsedShown() == compact; }, 30s));
    }
    // The compact player's lyrics pane, over the track that plays.
    void showCompactLyrics() {
        QQuickItem* compact = nullptr;
        ASSERT_TRUE(runUntil([&] { return (compact = program.item(QStringLiteral("compactPlayerSlot"))) &&
                                          compact->property("item").value<QQuickItem*>(); }));
        QMetaObject::invokeMethod(compact->property("item").value<QQuickItem*>(), "showPane",
                                  Q_ARG(QVariant, QStringLiteral("lyrics")));
    }
};

} // namespace

TEST(ProgramLyrics, theCardShowsTheLinesOfEachTrackAlsoWhenOpenedAgainAfterTheNextTrackStarted) {
    kstest::TempAppSupport profile;
    ASSERT_NO_FATAL_FAILURE(writeLibrary(profile));
    HostedProgram program(profile);
    Shell shell(program);
    ASSERT_TRUE(shell.ready());
    ASSERT_NO_FATAL_FAILURE(shell.playAlbum());

    // Open while the first track plays, and still open when the next one starts.
    ASSERT_NO_FATAL_FAILURE(shell.toggleLyrics(true));
    EXPECT_TRUE(runUntil([&] { return shell.shows(songs[0].lines[0]); }, 30s));
    ASSERT_TRUE(runUntil([&] { return shell.playing() == shell.album[1].id; }, 30s));
    EXPECT_TRUE(runUntil([&] { return shell.shows(songs[1].lines[0]); }, 30s));

    // Closed; nothing a script held of the card is left. The first track again, and the card again.
    ASSERT_NO_FATAL_FAILURE(shell.toggleLyrics(false));
    program.collectGarbage();
    ASSERT_NO_FATAL_FAILURE(shell.playAlbum());
    ASSERT_NO_FATAL_FAILURE(shell.toggleLyrics(true));
    EXPECT_TRUE(runUntil([&] { return shell.shows(songs[0].lines[0]); }, 30s));
    EXPECT_TRUE(program.quit());
}

TEST(ProgramLyrics, theProgramQuitsAfterAnyUseOfTheCardAndTheCompactWindow) {
    struct Case {
        const char* name;
        bool card;        // the lyrics card opened and closed again
        bool compact;     // the compact window with its lyrics pane, left again
        bool openAtQuit;  // the last of them still open at the quit
    };
    const Case cases[] = {
        {"neither", false, false, false},
        {"the card", true, false, false},
        {"the card, open at the quit", true, false, true},
        {"the compact lyrics", false, true, false},
        {"the compact lyrics, open at the quit", false, true, true},
        {"both", true, true, false},
        {"both, the compact window open at the quit", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kstest::TempAppSupport profile;
        ASSERT_NO_FATAL_FAILURE(writeLibrary(profile));
        HostedProgram program(profile);
        Shell shell(program);
        ASSERT_TRUE(shell.ready());
        ASSERT_NO_FATAL_FAILURE(shell.playAlbum());
        if (c.card) {
            ASSERT_NO_FATAL_FAILURE(shell.toggleLyrics(true));
            EXPECT_TRUE(runUntil([&] { return shell.shows(songs[0].lines[0]); }, 30s));
            if (!c.openAtQuit || c.compact) ASSERT_NO_FATAL_FAILURE(shell.toggleLyrics(false));
            program.collectGarbage();
        }
        if (c.compact) {
            ASSERT_NO_FATAL_FAILURE(shell.setCompact(true));
            ASSERT_NO_FATAL_FAILURE(shell.showCompactLyrics());
            EXPECT_TRUE(runUntil([&] { return shell.shows(songs[0].lines[0]); }, 30s));
            if (!c.openAtQuit) ASSERT_NO_FATAL_FAILURE(shell.setCompact(false));
            program.collectGarbage();
        }
        EXPECT_TRUE(program.quit());
    }
}
