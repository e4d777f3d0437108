// The search palette in the library shell's real window (1280 x 800) over the program's own
// objects: a fresh profile whose library.db holds a folder library of 100,000 tracks with
// realistic titles (bench/search_library.h). Run under X (scripts/with-window-manager) as users
// have it, or offscreen.
//   - BM_PaletteOpen: Ctrl+K until the palette's first frame is drawn (target 100 ms); Escape
//     closes it between rounds.
//   - BM_PaletteKeystroke: queries typed letter by letter into the open palette; for each letter
//     the UI thread's processor time from the key until the rows of its answer are drawn (the
//     debounce's 180 ms of waiting cost none, and the waits check the model only when the loop
//     is about to sleep, so that they add no polling of their own): "thread_cpu_p95_ms" against
//     16 ms.
//   - BM_PaletteHere: the "here" scope of a playlist page of 5,000 tracks; for each letter the UI
//     thread's processor time from the key until the filtered rows are drawn, before the
//     debounced search of the libraries: "thread_cpu_p95_ms" against 5 ms.
#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/ui/search_palette/search_palette_host.h"
#include "app/ui/search_palette/search_palette_model.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "bench/search_library.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>

#include <memory>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

constexpr int libraryTracks = 100'000;
constexpr int hereTracks = 5'000;

// The program's objects over a profile that holds the library, and the shell's window.
struct PaletteBench {
    PaletteBench() : world(false) {
        const QString support = QDir(world.root()).filePath(QStringLiteral("support"));
        const QString database = QDir(support).filePath(QStringLiteral("library.db"));
        if (QFileInfo::exists(database)) throw std::runtime_error("the profile held a library.db before it was loaded");
        QDir().mkpath(support);
        titles = ksbench::writeLibrary(database, QDir(world.root()).filePath(QStringLiteral("Music")), libraryTracks);
        world.load();
        if (!kstest::runUntil([&] { return world.state().library() && !world.state().library()->libraries().isEmpty(); }, 60s))
            throw std::runtime_error("the library did not come up");
        scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
        navigator = scene->root()->property("navigator").value<app::ShellNavigator*>();
        QObject::connect(&scene->window(), &QQuickWindow::frameSwapped, &scene->window(), [this] { ++frames; });
        if (!navigator) throw std::runtime_error("the shell has no navigator");
        for (int i = 0; i < 30; ++i) scene->waitForFrame();
    }

    app::SearchPaletteModel* palette() const {
        QQuickItem* view = scene->item(QStringLiteral("searchPaletteView"));
        return view ? view->property("model").value<app::SearchPaletteModel*>() : nullptr;
    }
    bool shown() const {
        app::SearchPaletteModel* model = palette();
        QQuickItem* field = scene->item(QStringLiteral("searchField"));
        return model && !model->closed() && field && field->hasActiveFocus();
    }
    bool open() {
        scene->keyClick(Qt::Key_K, Qt::ControlModifier);
        if (!kstest::runUntil([&] { return shown(); }, 10s) || !scene->waitForFrame()) return false;
        opened = palette();
        return true;
    }
    bool close() {
        scene->keyClick(Qt::Key_Escape);
        return kstest::runUntil([&] { return !app::SearchPaletteHost().isOpen() && !scene->item(QStringLiteral("searchPaletteView")); }, 10s);
    }
    // A letter as the keyboard types it into the focused field.
    void type(QChar c) {
        const QChar lower = c.toLower();
        const int key = c == QLatin1Char(' ')                            ? int(Qt::Key_Space)
                        : lower >= QLatin1Char('a') && lower <= QLatin1Char('z') ? int(Qt::Key_A + (lower.unicode() - 'a'))
                                                                                  : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&scene->window(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&scene->window(), &release);
    }
    // Asks for a frame and waits for it without polling (see ksbench::waitQuietly).
    bool waitQuietlyForFrame() {
        const int before = frames;
        scene->window().update();
        return ksbench::waitQuietly([&] { return frames > before; }, 5s);
    }
    // Empties the field as the keyboard does.
    void clear() {
        scene->keyClick(Qt::Key_A, Qt::ControlModifier);
        scene->keyClick(Qt::Key_Backspace);
        kstest::runUntil([&] { return opened && opened->query().isEmpty(); }, 5s);
    }

    kstest::ProgramWorld world;
    QStringList titles;
    std::unique_ptr<kstest::QmlScene> scene;
    app::ShellNavigator* navigator = nullptr;
    // The open palette's model, found once: a search of the window's items at every poll of a
    // wait costs the UI thread more than many a key does.
    QPointer<app::SearchPaletteModel> opened;
    int frames = 0;
};

std::unique_ptr<PaletteBench>& made() {
    static std::unique_ptr<PaletteBench> bench;
    return bench;
}

PaletteBench& bench() {
    if (!made()) made() = std::make_unique<PaletteBench>();
    return *made();
}

void BM_PaletteOpen(benchmark::State& state) {
    PaletteBench& b = bench();
    std::vector<double> opens, cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        const qint64 cpuStart = ksbench::threadCpuNs();
        timer.start();
        if (!b.open()) {
            state.SkipWithError("the palette did not open");
            return;
        }
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
        state.SetIterationTime(opens.back() / 1e3);
        state.PauseTiming();
        if (!b.close()) {
            state.SkipWithError("the palette did not close");
            return;
        }
        state.ResumeTiming();
    }
    ksbench::reportFrameTimes(state, opens);
    state.counters["thread_cpu_p50_ms"] = ksbench::percentile(cpu, 0.5);
}
BENCHMARK(BM_PaletteOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Types each query letter by letter, timing each letter until `settled` holds and a frame shows it.
void typeAndTime(benchmark::State& state, PaletteBench& b, const QStringList& queries,
                 const std::function<bool(const QString& typed)>& settled) {
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        for (const QString& query : queries) {
            QString typed;
            for (const QChar c : query) {
                typed += c;
                QElapsedTimer timer;
                const qint64 cpuStart = ksbench::threadCpuNs();
                timer.start();
                b.type(c);
                if (!ksbench::waitQuietly([&] { return settled(typed); }, 20s) || !b.waitQuietlyForFrame()) {
                    state.SkipWithError(("no answer for \"" + typed + "\"").toStdString().c_str());
                    return;
                }
                cpu.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
                wall.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            b.clear();
        }
        state.SetIterationTime(1);
    }
    state.counters["keys"] = double(cpu.size());
    state.counters["thread_cpu_p50_ms"] = ksbench::percentile(cpu, 0.5);
    state.counters["thread_cpu_p95_ms"] = ksbench::percentile(cpu, 0.95);
    state.counters["thread_cpu_max_ms"] = *std::max_element(cpu.begin(), cpu.end());
    state.counters["wall_p50_ms"] = ksbench::percentile(wall, 0.5);
}

void BM_PaletteKeystroke(benchmark::State& state) {
    PaletteBench& b = bench();
    if (!b.open()) {
        state.SkipWithError("the palette did not open");
        return;
    }
    // Thirty queries of those a user types: prefixes, middles, other scripts, misses.
    const QStringList queries = ksbench::queriesFrom(b.titles).mid(0, 30);
    typeAndTime(state, b, queries, [&](const QString& typed) {
        app::SearchPaletteModel* palette = b.opened;
        return palette && palette->query() == typed && !palette->loading();
    });
    b.close();
}
BENCHMARK(BM_PaletteKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PaletteHere(benchmark::State& state) {
    PaletteBench& b = bench();
    app::CombinedBackend& library = b.world.library();
    QList<ks::Track> tracks = kstest::runTask(library.tracks(std::nullopt), 60s);
    QStringList ids;
    for (qsizetype i = 0; i < tracks.size() && ids.size() < hereTracks; ++i) ids << tracks[i].id;
    const ks::Playlist playlist = kstest::runTask(library.createPlaylist(QStringLiteral("Five thousand"), ids), 60s);
    b.navigator->openPlaylist({{QStringLiteral("id"), playlist.id}, {QStringLiteral("name"), playlist.title}});
    if (!kstest::runUntil([&] { return b.scene->item(QStringLiteral("addTracks")) != nullptr; }, 20s) || !b.open() ||
        !b.opened->inHere()) {
        state.SkipWithError("the palette did not open in the playlist's here scope");
        return;
    }
    const QStringList queries{QStringLiteral("love night"), QStringLiteral("river"), QStringLiteral("café"),
                              QStringLiteral("gold road"), QStringLiteral("part 3"), QStringLiteral("zzz")};
    typeAndTime(state, b, queries, [&](const QString& typed) {
        app::SearchPaletteModel* palette = b.opened;
        return palette && palette->query() == typed;
    });
    b.close();
}
BENCHMARK(BM_PaletteHere)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The world goes before the application does.
int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv, [] { made().reset(); }); }
