// The start on a fresh profile: from the composition root's first step until the main window has
// drawn its first frame, with no sources and with a scanned local library of 100,000 tracks, and
// then until the app state has settled on its first screen (the library opened and composed).
#include "app/backends/local/local_backend.h"
#include "app/start/composition.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "ks_core/db/sqlite_transaction.h"
#include "ks_core/library_db/local_db.h"
#include "tests/ks_core/library_db/local_db_rows.h"
#include "tests/support/scanned_library.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <QtQml/qqmlextensionplugin.h>

#include <chrono>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

using namespace std::chrono_literals;

// A scanned folder library of `tracks` rows in the profile's library.db.
void writeLibrary(const QString& dbPath, const QString& folder, int tracks) {
    kstest::writeScannedLibrary(dbPath, folder, tracks, 2000, 7);
}

void BM_StartToFirstFrame(benchmark::State& state) {
    const int tracks = int(state.range(0));
    QTemporaryDir dir;
    const QString support = dir.filePath(QStringLiteral("support"));
    QDir().mkpath(support);
    QDir().mkpath(dir.filePath(QStringLiteral("Music")));
    if (tracks > 0) writeLibrary(QDir(support).filePath(QStringLiteral("library.db")), dir.filePath(QStringLiteral("Music")), tracks);
    // No session bus: the start does not wait on the desktop's services.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus"))));
    double settledMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            QQuickView view;
            view.resize(1280, 800);
            app::Composition composition(app::StartInputs{{}, support, dir.filePath(QStringLiteral("preferences.json")),
                                                           {{QStringLiteral("ao"), QStringLiteral("null")}}});
            composition.prepare();
            // The content as the entry makes it: the app's module in the resources, and no launch yet.
            view.engine()->addImportPath(QStringLiteral("qrc:/"));
            for (const char* name : {"launch", "windowState", "liveResize", "screens", "secondWindows", "appLyrics"})
                view.engine()->rootContext()->setContextProperty(QString::fromLatin1(name), QVariant::fromValue<QObject*>(nullptr));
            QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/Kestrand/ui/Main.qml")));
            auto* content = qobject_cast<QQuickItem*>(component.create());
            if (!content) {
                state.SkipWithError("the main view could not be made");
                break;
            }
            content->setParentItem(view.contentItem());
            bool drawn = false;
            QObject::connect(&view, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
            view.show();
            kstest::runTask(composition.start([](app::StoreTree&) {}), 60s);
            kstest::runUntil([&drawn] { return drawn; }, 30s);
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
            if (!drawn) state.SkipWithError("no frame was drawn");
            app::AppState& appState = composition.ensureAppState();
            kstest::runTask(appState.init(), 60s);
            settledMs = double(timer.nsecsElapsed()) / 1e6;
            // The folder library's own reading of what changed runs on; it ends before the start goes.
            // A profile without a folder library has nothing to wait for.
            kstest::runUntil([&appState] { return !appState.local() || !appState.local()->isDraining(); }, 120s);
            delete content;
        }
        QFile::remove(dir.filePath(QStringLiteral("preferences.json")));
    }
    state.counters["tracks"] = tracks;
    state.counters["settled_ms"] = settledMs;
}

} // namespace

BENCHMARK(BM_StartToFirstFrame)->Arg(0)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
