// The real program's start, timed from outside: each iteration execs the built kestrand with a
// fresh HOME (its XDG folders below it) and no session bus, and times from the exec
//   - "visible_ms": until the X server maps the window titled "Kestrand" (the benchmark watches
//     the root window's map notifications itself);
//   - "filled_ms" (the case with a library): until the program writes "start: home page filled",
//     the one diagnostic line it writes when KESTRAND_START_TRACE=1: the home page, the first
//     page of a fresh profile, holds its numbers and its album rows (still under the splash);
//   - "library_ms" (the case with a library): until the program writes its own log line
//     "launch: the splash gave way to the LibraryShell": the splash is gone and the library shows.
// The case with a library first makes 20,000 small tagged FLAC files, scans them with the folder
// scanner into a library.db, and copies that file into each iteration's profile, beside
// preferences that say the intro has played (a profile that holds a scan has started before), so
// that every start is the first one after a scan. "ui_cpu_ms" is the program's main thread's
// processor time at the moment the window was mapped and "cpu_ms" that of all its threads, which
// load on the machine does not inflate as it does the wall time. Needs an X server with a window
// manager:
//   scripts/with-window-manager build/release/bench/bench_program_start
#include "bench/bench_files.h"
#include "bench/flac_bytes.h"
#include "bench/scanned_folder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace {

constexpr int libraryTracks = 20'000;
constexpr int startTimeoutMs = 30'000;
const QByteArray filledLine = "start: home page filled";
const QByteArray shownLine = "launch: the splash gave way to the LibraryShell";

using ksbench::readAll;
using ksbench::writeAll;

// 20,000 FLAC files (artists of 5 albums of 10 tracks) scanned into `database`; throws when the
// scan did not take them all.
void scanLibrary(const QString& root, const QString& database) {
    QProcess ffmpeg;
    const QString bare = QDir(root).filePath(QStringLiteral("bare.flac"));
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.05",
                  "-map_metadata", "-1", "-fflags", "+bitexact", "-c:a", "flac", "-y", bare});
    if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitCode() != 0) throw std::runtime_error("ffmpeg failed");
    const QByteArray sound = readAll(bare);
    const QString music = QDir(root).filePath(QStringLiteral("Music"));
    for (int i = 0; i < libraryTracks; ++i) {
        const ksbench::MadeTrack track = ksbench::madeTrack(i);
        const QString folder = QDir(music).filePath(track.folder);
        if (i % 10 == 0) QDir().mkpath(folder);
        writeAll(QStringLiteral("%1/%2.flac").arg(folder, track.fileName), ksbench::flacWith(sound, track.tags));
    }
    ksbench::scanAsNewLibrary(database, root, music, libraryTracks);
}

// The processor time of a process, or of one of its threads, in milliseconds (from /proc).
double cpuMs(const QString& statPath) {
    QFile file(statPath);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = file.readAll();
    // The fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Watches the X server's root window for windows being mapped, and tells whether one of them (or
// the client window inside a window manager's frame) is titled `title`.
class MapWatch {
public:
    explicit MapWatch(QByteArray title) : title_(std::move(title)) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("no X server to watch");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~MapWatch() { xcb_disconnect(connection_); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    int fd() const { return xcb_get_file_descriptor(connection_); }

    // Reads the events that arrived; whether the titled window was mapped among them.
    bool mapped() {
        bool found = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                found = found || holdsTitle(reinterpret_cast<xcb_map_notify_event_t*>(event)->window, 3);
            std::free(event);
        }
        return found;
    }

private:
    bool holdsTitle(xcb_window_t window, int depth) {
        auto cookie = xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr)) {
            const QByteArray name(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
            std::free(reply);
            if (name == title_) return true;
        }
        if (depth == 0) return false;
        bool found = false;
        if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
                found = holdsTitle(children[i], depth - 1);
            std::free(tree);
        }
        return found;
    }

    QByteArray title_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

struct StartTimes {
    std::optional<double> visibleMs;
    std::optional<double> filledMs;
    std::optional<double> shownMs;
    double uiCpuMs = 0;
    double cpuMs = 0;
};

// Execs the program on a fresh profile below `home` and waits for the moments asked for.
StartTimes startOnce(const QString& home, const QString& libraryFile, bool waitForLibrary) {
    const QString data = QDir(home).filePath(QStringLiteral(".local/share/Kestrand"));
    QDir().mkpath(data);
    if (!libraryFile.isEmpty()) {
        if (!QFile::copy(libraryFile, QDir(data).filePath(QStringLiteral("library.db"))))
            throw std::runtime_error("cannot copy the scanned library");
        const QString config = QDir(home).filePath(QStringLiteral(".config/Kestrand"));
        QDir().mkpath(config);
        writeAll(QDir(config).filePath(QStringLiteral("preferences.json")), R"({"intro.played": "2026-01-01T12:00:00"})");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    environment.insert(QStringLiteral("KESTRAND_START_TRACE"), QStringLiteral("1"));

    MapWatch watch("Kestrand");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setStandardOutputFile(QProcess::nullDevice());

    StartTimes times;
    QEventLoop loop;
    QElapsedTimer clock;
    QByteArray log;
    const auto done = [&] { return times.visibleMs && (!waitForLibrary || (times.filledMs && times.shownMs)); };
    const auto lookForTheWindow = [&] {
        // The events are read whatever they are: a socket left readable would wake the loop at once.
        const bool mapped = watch.mapped();
        if (times.visibleMs || !mapped) return;
        times.visibleMs = double(clock.nsecsElapsed()) / 1e6;
        const QString pid = QString::number(program.processId());
        times.cpuMs = cpuMs(QStringLiteral("/proc/%1/stat").arg(pid));
        times.uiCpuMs = cpuMs(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
        if (done()) loop.quit();
    };
    // Replies read for one event can leave later events in the connection's queue with nothing
    // more to read on its socket: a timer looks at that queue too.
    QSocketNotifier notifier(watch.fd(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, lookForTheWindow);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, lookForTheWindow);
    poll.start(2);
    QObject::connect(&program, &QProcess::readyReadStandardError, &loop, [&] {
        log += program.readAllStandardError();
        // Only the log's tail is kept: the lines looked for are checked as they come.
        if (log.size() > (1 << 20)) log = log.right(1 << 16);
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (!times.filledMs && log.contains(filledLine)) times.filledMs = now;
        if (!times.shownMs && log.contains(shownLine)) times.shownMs = now;
        if (done()) loop.quit();
    });
    QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(startTimeoutMs, &loop, &QEventLoop::quit);

    clock.start();
    program.start(QStringLiteral(KS_PROGRAM_PATH), {});
    loop.exec();

    // The program quits on SIGTERM as on the desktop's request; one that does not is killed.
    program.terminate();
    if (!program.waitForFinished(10'000)) {
        program.kill();
        program.waitForFinished(5'000);
    }
    if (!done()) {
        const QByteArray tail = log.right(2000);
        std::fprintf(stderr, "the program's log:\n%s\n", tail.constData());
    }
    return times;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_ProgramStart(benchmark::State& state) {
    const bool withLibrary = state.range(0) != 0;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X server: run under scripts/with-window-manager");
        return;
    }
    QTemporaryDir work;
    QString libraryFile;
    try {
        if (withLibrary) {
            libraryFile = QDir(work.path()).filePath(QStringLiteral("library.db"));
            scanLibrary(work.path(), libraryFile);
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    std::vector<double> visible, filled, shown, uiCpu, cpu;
    int round = 0;
    for (auto _ : state) {
        const QString home = QDir(work.path()).filePath(QStringLiteral("home%1").arg(++round));
        StartTimes times;
        try {
            times = startOnce(home, libraryFile, withLibrary);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            return;
        }
        if (!times.visibleMs || (withLibrary && (!times.filledMs || !times.shownMs))) {
            state.SkipWithError(!times.visibleMs ? "the program's window was not mapped within 30 s"
                                : !times.filledMs ? "the home page was not filled within 30 s"
                                                  : "the splash did not give way to the library within 30 s");
            return;
        }
        visible.push_back(*times.visibleMs);
        if (withLibrary) {
            filled.push_back(*times.filledMs);
            shown.push_back(*times.shownMs);
        }
        uiCpu.push_back(times.uiCpuMs);
        cpu.push_back(times.cpuMs);
        state.SetIterationTime((withLibrary ? *times.shownMs : *times.visibleMs) / 1e3);
        QDir(home).removeRecursively();
    }
    state.counters["tracks"] = withLibrary ? libraryTracks : 0;
    state.counters["visible_ms"] = median(visible);
    if (withLibrary) {
        state.counters["filled_ms"] = median(filled);
        state.counters["library_ms"] = median(shown);
    }
    state.counters["ui_cpu_ms"] = median(uiCpu);
    state.counters["cpu_ms"] = median(cpu);
}

} // namespace

BENCHMARK(BM_ProgramStart)->Arg(0)->Arg(libraryTracks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
