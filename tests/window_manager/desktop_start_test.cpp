// The start on a real X server with a window manager (openbox), as the host runs it, over a profile
// whose folder library holds a large scanned library: the window draws with Qt Quick's threaded
// render loop, the start's reads run on their threads, and the program is quit at each point of
// the start, one run after the other in one process, as a user may quit it at any time. What a run
// left reading must not come back into the objects of a run that has ended.
#include "app/backends/local/local_backend.h"
#include "app/start/composition.h"
#include "app/sources/app_stage.h"
#include "app/sources/app_state.h"
#include "ks_core/db/sqlite_transaction.h"
#include "ks_core/library_db/local_db.h"
#include "tests/app/start/hosted_program.h"
#include "tests/ks_core/library_db/local_db_rows.h"
#include "tests/support/scanned_library.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>

using kstest::HostedProgram;
using kstest::runUntil;
using namespace std::chrono_literals;

namespace {

constexpr int libraryTracks = 30'000;

// A scanned folder library as an earlier run left it, its files not read again.
void writeLibrary(const kstest::TempAppSupport& profile) {
    const QString folder = profile.root() + QStringLiteral("/Music");
    QDir().mkpath(folder);
    kstest::writeScannedLibrary(profile.supportDir() + QStringLiteral("/library.db"), folder, libraryTracks, 500, 11);
}

enum class QuitAt { firstFrame, libraryShown, settled };

const char* nameOf(QuitAt at) {
    switch (at) {
    case QuitAt::firstFrame: return "at the first frame";
    case QuitAt::libraryShown: return "once the library shows";
    case QuitAt::settled: return "once the start has settled";
    }
    return "";
}

} // namespace

TEST(DesktopStart, theProgramDrawsAndQuitsAtEachPointOfTheStartRunAfterRun) {
    kstest::TempAppSupport profile;
    writeLibrary(profile);
    // Each point twice, so that what one run left behind meets the next run of each kind.
    for (const QuitAt at : {QuitAt::firstFrame, QuitAt::libraryShown, QuitAt::settled, QuitAt::firstFrame,
                            QuitAt::libraryShown, QuitAt::settled}) {
        SCOPED_TRACE(nameOf(at));
        HostedProgram program(profile);
        QQuickWindow& window = program.window();
        bool drawn = false;
        // The render thread swaps; the window's own thread hears of it.
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&drawn] { drawn = true; });
        window.show();
        ASSERT_TRUE(runUntil([&] { return drawn; }, 60s)) << "the window drew no frame";
        if (at != QuitAt::firstFrame) {
            EXPECT_TRUE(runUntil([&] { return program.item(QStringLiteral("libraryShell")) != nullptr; }, 120s))
                << "the library shell did not show";
        }
        if (at == QuitAt::settled) {
            app::AppState* state = program.composition().appState();
            ASSERT_NE(state, nullptr);
            EXPECT_TRUE(runUntil([&] { return state->local() && !state->local()->isDraining(); }, 120s))
                << "the folder library did not settle";
            EXPECT_EQ(state->stage(), app::AppStage::ready);
        }
        EXPECT_TRUE(program.quit()) << "the quit steps did not end";
    }
}
