// The real program's resident memory as a user runs it: the built kestrand on a fresh profile
// whose library.db holds a scan of 20,000 short tracks (3 s MP3 files, artists of five albums of
// ten; even albums with a cover.jpg in their folder, odd ones with the cover in each track's
// tags), its sound going to a private PulseAudio server with a null output, its media controls on
// a private session bus. Once the library shows, the benchmark waits for the resident size to
// settle, clicks "Shuffle everything" on the home page as a user does, and reads the program's
// VmRSS every 5 s while the shuffle plays:
//   - "idle_MB": resident with the home page shown and settled, before the click;
//   - "start_add_MB": what the first minute of playback added to it;
//   - "growth_MB": resident at the end of the run less resident 2 minutes into it, and
//     "growth_peak_MB" the most it stood above that;
//   - "tracks_played": the distinct titles the media controls showed;
//   - "idle_anon_MB", "end_anon_MB": what of the resident memory is the program's own (anonymous
//     memory) rather than files mapped in, idle and at the end;
//   - "start_add_anon_MB", "growth_anon_MB", "growth_anon_peak_MB": the same three figures of the
//     anonymous memory alone. On a machine short of memory the kernel drops the pages of mapped
//     files (libraries, fonts) and reads them again, so the resident size moves by tens of
//     megabytes with no change in the program; without swap its own memory stays resident.
// With KS_BENCH_SMAPS_DIR the program's /proc/<pid>/smaps is kept there when idle and each minute.
// KS_BENCH_MUSIC_FOLDER scans a folder of one's own instead (read only: the scan writes nothing
// into it), such as 20,000 FLAC files of 20 s; KS_BENCH_PROGRAM runs another build of the program
// (the optimised player alone, say) instead of the one built beside the benchmark.
// The run lasts 30 minutes of playback (KS_BENCH_SHUFFLE_MINUTES shortens it while working on
// it; the figures are given for 30); a timeline of the samples, every 30 s, goes to stderr. Needs an X server
// with a window manager; with-window-manager ends what runs longer than KS_WINDOW_MANAGER_TIMEOUT:
//   KS_WINDOW_MANAGER_TIMEOUT=2400 scripts/with-window-manager build/release/bench/bench_program_memory
#include "bench/bench_files.h"
#include "bench/flac_bytes.h"
#include "bench/mp3_bytes.h"
#include "bench/scanned_folder.h"
#include "platform/linux/mpris_media_controls.h"
#include "tests/support/mpris_client.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/private_sound_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int libraryTracks = 20'000;
constexpr int sampleEveryMs = 5'000;
const QByteArray shownLine = "launch: the splash gave way to the LibraryShell";
// Where "Shuffle everything" lies in the home page of a 1280 x 800 window, from its top left.
constexpr int shufflePillX = 418;
constexpr int shufflePillY = 306;

using ksbench::readAll;
using ksbench::writeAll;

void run(const QString& program, const QStringList& arguments, int timeoutMs = 120'000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + " failed").toStdString());
}

// 20,000 short MP3 files scanned into `database`; throws when the scan did not take them all.
void makeLibrary(const QString& root, const QString& database) {
    const QString bare = QDir(root).filePath(QStringLiteral("bare.mp3"));
    run(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                   "sine=frequency=440:duration=3,aformat=channel_layouts=stereo", "-ar", "44100",
                                   "-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", "-map_metadata", "-1",
                                   "-fflags", "+bitexact", "-y", bare});
    const QString picture = QDir(root).filePath(QStringLiteral("cover.jpg"));
    run(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=600x600",
                                   "-frames:v", "1", "-q:v", "4", "-y", picture});
    const QByteArray sound = readAll(bare);
    const QByteArray cover = readAll(picture);
    const QString music = QDir(root).filePath(QStringLiteral("Music"));
    for (int i = 0; i < libraryTracks; ++i) {
        const ksbench::MadeTrack track = ksbench::madeTrack(i);
        const QString folder = QDir(music).filePath(track.folder);
        const bool coverInTags = (i / 10) % 2 == 1;
        if (i % 10 == 0) {
            QDir().mkpath(folder);
            if (!coverInTags) writeAll(QDir(folder).filePath(QStringLiteral("cover.jpg")), cover);
        }
        writeAll(QStringLiteral("%1/%2.mp3").arg(folder, track.fileName),
                 ksbench::mp3With(sound, track.tags, coverInTags ? cover : QByteArray()));
    }
    ksbench::scanAsNewLibrary(database, root, music, libraryTracks);
}

// The audio files under `music`, which the scan of it is to take.
int audioFilesIn(const QString& music) {
    int count = 0;
    QDirIterator files(music, {"*.flac", "*.mp3", "*.m4a", "*.ogg", "*.opus", "*.wav"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        ++count;
    }
    return count;
}

QString programPath() {
    const QString asked = qEnvironmentVariable("KS_BENCH_PROGRAM");
    return asked.isEmpty() ? QStringLiteral(KS_PROGRAM_PATH) : asked;
}

// A process's resident size in MB, from /proc; 0 once it is gone.
double residentMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return double(line.mid(6).trimmed().split(' ').value(0).toLongLong()) / 1024.0;
    return 0;
}

// A field of a process's /proc/<pid>/smaps_rollup in MB ("Anonymous:", "Rss:"): what of the
// resident memory is the program's own (anonymous) and what is files mapped in.
double rollupMb(qint64 pid, const QByteArray& field) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith(field)) return double(line.mid(field.size()).trimmed().split(' ').value(0).toLongLong()) / 1024.0;
    return 0;
}

// With KS_BENCH_SMAPS_DIR set, the program's whole /proc/<pid>/smaps goes there under `name`.
void keepSmaps(qint64 pid, const QString& name) {
    const QString folder = qEnvironmentVariable("KS_BENCH_SMAPS_DIR");
    if (folder.isEmpty()) return;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (smaps.open(QIODevice::ReadOnly)) writeAll(QDir(folder).filePath(name), smaps.readAll());
}

// Runs the event loop for `ms`, so that the program's log keeps being read.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's top window, by its title, once it is mapped.
QString windowOf() {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Kestrand$"});
    if (!search.waitForFinished(10'000)) return {};
    return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
}

struct Sample {
    double seconds = 0;
    double residentMb = 0;
    double anonymousMb = 0;
};

double minutes() {
    bool ok = false;
    const double asked = qEnvironmentVariable("KS_BENCH_SHUFFLE_MINUTES").toDouble(&ok);
    return ok && asked > 0 ? asked : 30.0;
}

void BM_ShuffleMemory(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X server: run under scripts/with-window-manager");
        return;
    }
    kstest::PrivateSoundServer sound;
    if (!sound.ready() || !sound.addOutput(QStringLiteral("bench"), QStringLiteral("Bench output"))) {
        state.SkipWithError(("no private sound server: " + sound.failure()).toStdString().c_str());
        return;
    }
    kstest::PrivateSessionBus bus;
    if (!bus.failure().isEmpty()) {
        state.SkipWithError(("no private session bus: " + bus.failure()).toStdString().c_str());
        return;
    }
    QTemporaryDir work;
    const QString libraryFile = QDir(work.path()).filePath(QStringLiteral("library.db"));
    try {
        const QString folder = qEnvironmentVariable("KS_BENCH_MUSIC_FOLDER");
        if (folder.isEmpty()) makeLibrary(work.path(), libraryFile);
        else ksbench::scanAsNewLibrary(libraryFile, work.path(), folder, audioFilesIn(folder));
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }

    for (auto _ : state) {
        const QString home = QDir(work.path()).filePath(QStringLiteral("home"));
        const QString data = QDir(home).filePath(QStringLiteral(".local/share/Kestrand"));
        const QString config = QDir(home).filePath(QStringLiteral(".config/Kestrand"));
        QDir().mkpath(data);
        QDir().mkpath(config);
        QFile::copy(libraryFile, QDir(data).filePath(QStringLiteral("library.db")));
        writeAll(QDir(config).filePath(QStringLiteral("preferences.json")), R"({"intro.played": "2026-01-01T12:00:00"})");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("PULSE_SERVER"), sound.address());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home);
        program.setStandardOutputFile(QProcess::nullDevice());
        QByteArray log;
        bool shown = false;
        QObject::connect(&program, &QProcess::readyReadStandardError, [&] {
            log += program.readAllStandardError();
            if (log.contains(shownLine)) shown = true;
            if (log.size() > (1 << 20)) log = log.right(1 << 16);
        });
        // KS_BENCH_PROGRAM_WRAPPER runs the program under a tool (heaptrack, say) to see where the
        // memory goes; the figures are then the tool's process's.
        const QString wrapper = qEnvironmentVariable("KS_BENCH_PROGRAM_WRAPPER");
        if (wrapper.isEmpty()) program.start(programPath(), {});
        else program.start(wrapper, {programPath()});
        const auto stop = [&](const char* failure) {
            if (failure) {
                std::fprintf(stderr, "the program's log:\n%s\n", log.right(3000).constData());
                state.SkipWithError(failure);
            }
            program.terminate();
            if (!program.waitForFinished(10'000)) {
                program.kill();
                program.waitForFinished(5'000);
            }
        };
        if (!program.waitForStarted(10'000)) return stop("the program did not start");
        QElapsedTimer clock;
        clock.start();
        while (!shown && clock.elapsed() < 60'000 && program.state() == QProcess::Running) wait(100);
        if (!shown) return stop("the library did not show within a minute");
        const qint64 pid = program.processId();

        // Settled: the resident size moved by less than 2 MB over the last 20 s (at most 3 minutes).
        std::vector<double> settling;
        for (int i = 0; i < 36; ++i) {
            wait(sampleEveryMs);
            settling.push_back(residentMb(pid));
            if (settling.size() >= 5 && std::abs(settling.back() - settling[settling.size() - 5]) < 2) break;
        }
        const double idle = settling.back();
        const double idleAnonymous = rollupMb(pid, "Anonymous:");
        keepSmaps(pid, QStringLiteral("idle.smaps"));

        const QString window = windowOf();
        if (window.isEmpty()) return stop("the program's window was not found");
        kstest::MprisClient controls(bus.address(), platform::MprisMediaControls::serviceName);
        QProcess::execute(QStringLiteral("xdotool"), {"windowactivate", "--sync", window});
        QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "--window", window, QString::number(shufflePillX),
                                                       QString::number(shufflePillY), "click", "1"});
        clock.restart();
        while (controls.playbackStatus() != QLatin1String("Playing") && clock.elapsed() < 15'000) wait(200);
        if (controls.playbackStatus() != QLatin1String("Playing"))
            return stop("\"Shuffle everything\" did not start the playback within 15 s");

        std::vector<Sample> samples;
        QSet<QString> titles;
        clock.restart();
        const double runSeconds = minutes() * 60;
        while (clock.elapsed() < qint64(runSeconds * 1000) && program.state() == QProcess::Running) {
            wait(sampleEveryMs);
            samples.push_back({double(clock.elapsed()) / 1000, residentMb(pid), rollupMb(pid, "Anonymous:")});
            if (int(samples.back().seconds) % 60 < sampleEveryMs / 1000)
                keepSmaps(pid, QStringLiteral("%1s.smaps").arg(int(samples.back().seconds)));
        }
        const double endAnonymous = rollupMb(pid, "Anonymous:");
        for (const QVariantMap& change : std::as_const(controls.changes)) {
            const QString title = change.value(QStringLiteral("Metadata")).toMap().value(QStringLiteral("xesam:title")).toString();
            if (!title.isEmpty()) titles.insert(title);
        }
        if (program.state() != QProcess::Running) return stop("the program ended while it played");
        state.SetIterationTime(double(clock.elapsed()) / 1000);

        // The figure of the sample at `seconds` into the shuffle, and the most it stood above that later.
        const auto at = [&](double seconds, double Sample::*figure) {
            const auto found = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.seconds >= seconds; });
            return found != samples.end() ? (*found).*figure : samples.back().*figure;
        };
        const auto highestFrom = [&](double seconds, double Sample::*figure) {
            double highest = at(seconds, figure);
            for (const Sample& sample : samples)
                if (sample.seconds >= seconds) highest = std::max(highest, sample.*figure);
            return highest;
        };
        const double afterTwo = at(120, &Sample::residentMb);
        const double anonymousAfterTwo = at(120, &Sample::anonymousMb);
        std::fprintf(stderr, "idle %.1f MB (anonymous %.1f MB)\n", idle, idleAnonymous);
        for (const Sample& sample : samples)
            if (int(sample.seconds) % 30 < sampleEveryMs / 1000)
                std::fprintf(stderr, "%5.0f s  %.1f MB (anonymous %.1f MB)\n", sample.seconds, sample.residentMb,
                             sample.anonymousMb);
        state.counters["idle_MB"] = idle;
        state.counters["idle_anon_MB"] = idleAnonymous;
        state.counters["end_anon_MB"] = endAnonymous;
        state.counters["start_add_MB"] = at(60, &Sample::residentMb) - idle;
        state.counters["start_add_anon_MB"] = at(60, &Sample::anonymousMb) - idleAnonymous;
        state.counters["at_2min_MB"] = afterTwo;
        state.counters["end_MB"] = samples.back().residentMb;
        state.counters["growth_MB"] = samples.back().residentMb - afterTwo;
        state.counters["growth_peak_MB"] = highestFrom(120, &Sample::residentMb) - afterTwo;
        state.counters["growth_anon_MB"] = samples.back().anonymousMb - anonymousAfterTwo;
        state.counters["growth_anon_peak_MB"] = highestFrom(120, &Sample::anonymousMb) - anonymousAfterTwo;
        state.counters["minutes"] = runSeconds / 60;
        state.counters["tracks_played"] = double(titles.size());
        stop(nullptr);
    }
}

} // namespace

BENCHMARK(BM_ShuffleMemory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
