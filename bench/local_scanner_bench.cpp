// The folder scan against its floor: a bare loop that only reads the same files' tags through
// TagLib. Runs on generated trees of 5,000 and 20,000 small files, on 40 files that each embed a
// 12 MB front cover (half MP3, half FLAC, in 4 albums) and on the big-cover corpus (40 FLAC files
// in 8 albums, a 12 MB picture in each), or on the folder named by KS_BENCH_MUSIC_DIR (then it
// also prints what the scan found there). "peak_MB" is the process's resident high-water mark
// during the case; "cpu_s" is the processor time of all the process's threads, which load on the
// machine does not inflate as it does the wall time, and "x_floor_cpu" the same ratio to the
// floor's as "x_floor"; "written_MB" is what a first scan wrote (the database and anything else),
// as the process's write calls count it. With KS_BENCH_PEERS=1 and mpd installed, the scans also
// report MPD's figure over the same folder ("mpd_s", "mpd_peak_MB") and ours as a multiple of it
// ("x_mpd"): see bench/mpd_peer.h. For the big-cover corpus MPD's figure is that of building its
// database from empty, the page cache warm (BM_ColdScan) or cold (BM_ColdScanFromDisk), as our
// first scans are. BM_ColdScanFromDisk is the same scan with the files dropped from the page
// cache before each round (MPD's "rescan" likewise): see bench/page_cache.h.
#include "bench/bench_files.h"
#include "bench/bench_watch.h"
#include "bench/flac_bytes.h"
#include "bench/mp3_bytes.h"
#include "bench/mpd_peer.h"
#include "bench/page_cache.h"
#include "ks_core/base/log.h"
#include "ks_core/library_db/local_db.h"
#include "ks_core/scanner/local_scanner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

struct Library {
    QString folder;
    QStringList files; // the audio files under the folder
};

using ksbench::readAll;
using ksbench::writeAll;

QString makeSound(const QString& folder, const QString& name, const QStringList& codec) {
    const QString path = QDir(folder).filePath(name);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                                       "sine=frequency=440:duration=0.05", "-map_metadata", "-1",
                                                       "-fflags", "+bitexact"} +
                                               codec + QStringList{"-y", path});
    if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitCode() != 0) throw std::runtime_error("ffmpeg failed");
    return path;
}

using Tags = ksbench::VorbisTags;
using ksbench::flacWith;

using ksbench::mp3With;

// count files: artists of 5 albums of 10 tracks, half MP3 and half FLAC.
const Library& generated(int count) {
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, Library>> trees;
    auto& tree = trees[count];
    if (tree.first) return tree.second;
    tree.first = std::make_unique<QTemporaryDir>();
    const QString root = tree.first->path();
    const QByteArray mp3 = readAll(makeSound(root, "bare.mp3", {"-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0"}));
    const QByteArray flac = readAll(makeSound(root, "bare.flac", {"-c:a", "flac"}));
    tree.second.folder = QDir(root).filePath(QStringLiteral("music"));
    for (int i = 0; i < count; ++i) {
        ksbench::MadeTrack track = ksbench::madeTrack(i);
        const QString folder = QDir(tree.second.folder).filePath(track.folder);
        const int number = i % 10 + 1;
        if (number == 1) QDir().mkpath(folder);
        if (number % 3 == 0) track.tags.push_back({"COMPOSER", QStringLiteral("Composer %1").arg(i % 97)});
        const bool isFlac = i % 2 == 0;
        const QString path = QStringLiteral("%1/%2.%3").arg(folder, track.fileName, isFlac ? "flac" : "mp3");
        writeAll(path, isFlac ? flacWith(flac, track.tags) : mp3With(mp3, track.tags));
        tree.second.files.append(path);
    }
    return tree.second;
}

// 40 files in 4 album folders, half MP3 and half FLAC, each embedding the same 12 MB front cover.
const Library& largePictures() {
    static std::unique_ptr<QTemporaryDir> dir;
    static Library library;
    if (dir) return library;
    dir = std::make_unique<QTemporaryDir>();
    const QString root = dir->path();
    const QByteArray mp3 = readAll(makeSound(root, "bare.mp3", {"-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0"}));
    const QByteArray flac = readAll(makeSound(root, "bare.flac", {"-c:a", "flac"}));
    QByteArray cover(12 << 20, Qt::Uninitialized);
    QRandomGenerator random(12);
    random.fillRange(reinterpret_cast<quint32*>(cover.data()), cover.size() / 4);
    cover.replace(0, 4, QByteArray("\xff\xd8\xff\xe0", 4));
    library.folder = QDir(root).filePath(QStringLiteral("music"));
    for (int i = 0; i < 40; ++i) {
        const int album = i / 10;
        const int number = i % 10 + 1;
        const QString folder = QStringLiteral("%1/Artist/Album %2").arg(library.folder).arg(album);
        if (number == 1) QDir().mkpath(folder);
        const Tags tags{{"TITLE", QStringLiteral("Track %1").arg(i)},
                        {"ARTIST", QStringLiteral("Artist")},
                        {"ALBUM", QStringLiteral("Album %1").arg(album)},
                        {"TRACKNUMBER", QString::number(number)}};
        const bool isFlac = i % 2 == 0;
        const QString path = QStringLiteral("%1/%2 Track.%3").arg(folder).arg(number, 2, 10, QLatin1Char('0')).arg(isFlac ? "flac" : "mp3");
        writeAll(path, isFlac ? flacWith(flac, tags, cover) : mp3With(mp3, tags, cover));
        library.files.append(path);
    }
    return library;
}

// The big-cover corpus: 40 FLAC files in 8 album folders, each embedding a 12 MB front cover.
const Library& bigCovers() {
    static std::unique_ptr<QTemporaryDir> dir;
    static Library library;
    if (dir) return library;
    dir = std::make_unique<QTemporaryDir>();
    const QString root = dir->path();
    const QByteArray flac = readAll(makeSound(root, "bare.flac", {"-c:a", "flac"}));
    QByteArray cover(12 << 20, Qt::Uninitialized);
    QRandomGenerator random(8);
    random.fillRange(reinterpret_cast<quint32*>(cover.data()), cover.size() / 4);
    cover.replace(0, 4, QByteArray("\xff\xd8\xff\xe0", 4));
    library.folder = QDir(root).filePath(QStringLiteral("music"));
    for (int i = 0; i < 40; ++i) {
        const int album = i / 5;
        const int number = i % 5 + 1;
        const QString folder = QStringLiteral("%1/Artist %2/Album %3").arg(library.folder).arg(album % 4).arg(album);
        if (number == 1) QDir().mkpath(folder);
        const Tags tags{{"TITLE", QStringLiteral("Track %1").arg(i)},
                        {"ARTIST", QStringLiteral("Artist %1").arg(album % 4)},
                        {"ALBUM", QStringLiteral("Album %1").arg(album)},
                        {"TRACKNUMBER", QString::number(number)}};
        const QString path = QStringLiteral("%1/%2 Track.flac").arg(folder).arg(number, 2, 10, QLatin1Char('0'));
        writeAll(path, flacWith(flac, tags, cover));
        library.files.append(path);
    }
    return library;
}

const Library& userLibrary() {
    static Library library = [] {
        Library found;
        found.folder = QDir::cleanPath(QString::fromLocal8Bit(qgetenv("KS_BENCH_MUSIC_DIR")));
        QDirIterator it(found.folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString suffix = QLatin1Char('.') + QFileInfo(path).suffix().toLower();
            if (ks::LocalScanner::audioExtensions().contains(suffix)) found.files.append(path);
        }
        return found;
    }();
    return library;
}

// The resident high-water mark since the last resetPeak(), in MB.
double peakMegabytes() {
    return double(ksbench::statusKib("VmHWM:")) / 1024.0;
}

std::map<QString, double>& floorSeconds() {
    static std::map<QString, double> seconds;
    return seconds;
}

std::map<QString, double>& floorCpuSeconds() {
    static std::map<QString, double> seconds;
    return seconds;
}

struct ScanResult {
    double seconds = 0;
    double cpuSeconds = 0;
    double writtenMegabytes = 0;
    ks::ScanProgress last;
};

// The bytes this process has handed to write calls so far.
qint64 writtenBytes() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return 0;
}

// Timed as a scan's worker runs: the library's database exists (the app makes it and adds the
// library before the first scan), and the worker opens its own connection, scans and closes it.
ScanResult scanOnce(const Library& library, const QString& databasePath, const QString& artFolder) {
    qint64 libraryId = 0;
    {
        auto db = ks::LocalDb::open(databasePath);
        libraryId = db.addLibrary(QStringLiteral("Bench"), library.folder);
        db.close();
    }
    const auto start = Clock::now();
    const qint64 cpuStart = ksbench::processCpuNs();
    const qint64 writtenStart = writtenBytes();
    auto db = ks::LocalDb::openWriter(databasePath);
    ScanResult result;
    ks::LocalScanner(db, {databasePath, libraryId, library.folder, artFolder, nullptr, std::nullopt, {}},
                     [&](const ks::ScanProgress& progress) { result.last = progress; })
        .run();
    db.close();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.cpuSeconds = double(ksbench::processCpuNs() - cpuStart) / 1e9;
    result.writtenMegabytes = double(writtenBytes() - writtenStart) / double(1 << 20);
    return result;
}

void setCounters(benchmark::State& state, const Library& library, double seconds, double cpuSeconds) {
    state.counters["tracks/s"] = double(library.files.size()) / seconds;
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["cpu_s"] = cpuSeconds;
}

double least(double kept, double now) { return kept == 0 ? now : std::min(kept, now); }

// MPD's figures over the library, measured once per library and only when asked for.
const ksbench::MpdFigures* mpdFigures(const Library& library) {
    if (!ksbench::MpdPeer::wanted()) return nullptr;
    static std::map<QString, ksbench::MpdFigures> measured;
    if (const auto found = measured.find(library.folder); found != measured.end()) return &found->second;
    ksbench::MpdPeer mpd(library.folder);
    return &(measured[library.folder] = mpd.measure(3));
}

void setPeerCounters(benchmark::State& state, double ours, double theirs, double peakMegabytes) {
    state.counters["mpd_s"] = theirs;
    state.counters["mpd_peak_MB"] = peakMegabytes;
    if (theirs > 0) state.counters["x_mpd"] = ours / theirs;
}

void tagLibFloor(benchmark::State& state, const Library& library) {
    double seconds = 0;
    double cpuSeconds = 0;
    ksbench::resetPeak();
    for (auto _ : state) {
        const auto start = Clock::now();
        const qint64 cpuStart = ksbench::processCpuNs();
        for (const auto& path : library.files) {
            const QByteArray name = QFile::encodeName(path);
            TagLib::FileRef file(name.constData(), true, TagLib::AudioProperties::Average);
            if (file.isNull()) continue;
            benchmark::DoNotOptimize(file.tag()->title());
            benchmark::DoNotOptimize(file.tag()->artist());
            benchmark::DoNotOptimize(file.audioProperties() ? file.audioProperties()->lengthInMilliseconds() : 0);
        }
        seconds = least(seconds, std::chrono::duration<double>(Clock::now() - start).count());
        cpuSeconds = least(cpuSeconds, double(ksbench::processCpuNs() - cpuStart) / 1e9);
    }
    floorSeconds()[library.folder] = seconds;
    floorCpuSeconds()[library.folder] = cpuSeconds;
    setCounters(state, library, seconds, cpuSeconds);
}

struct FirstScans {
    double seconds = 0;
    double cpuSeconds = 0;
    double writtenMegabytes = 0;
    ks::ScanProgress last;
};

// Each round is a first scan, into a database of its own; `fromDisk` drops the audio files and
// everything an earlier round wrote (databases, covers) from the page cache before each round.
FirstScans firstScans(benchmark::State& state, const Library& library, bool fromDisk) {
    QTemporaryDir work;
    FirstScans scans;
    int round = 0;
    ksbench::resetPeak();
    for (auto _ : state) {
        if (fromDisk) ksbench::evictFromPageCache(library.files + ksbench::filesBelow(work.path()));
        const QString database = QDir(work.path()).filePath(QStringLiteral("library%1.db").arg(++round));
        const ScanResult result = scanOnce(library, database, QDir(work.path()).filePath(QStringLiteral("art")));
        scans.seconds = least(scans.seconds, result.seconds);
        scans.cpuSeconds = least(scans.cpuSeconds, result.cpuSeconds);
        scans.writtenMegabytes = result.writtenMegabytes;
        scans.last = result.last;
    }
    return scans;
}

// MPD building its database from empty over the library, measured once per library and page
// cache state and only when asked for.
std::optional<double> mpdFirstBuildSeconds(const Library& library, bool fromDisk) {
    if (!ksbench::MpdPeer::wanted()) return std::nullopt;
    static std::map<std::pair<QString, bool>, double> measured;
    const auto key = std::make_pair(library.folder, fromDisk);
    if (const auto found = measured.find(key); found != measured.end()) return found->second;
    return measured[key] = ksbench::MpdPeer::firstBuildSeconds(library.folder, 3, [&] {
        if (fromDisk) ksbench::evictFromPageCache(library.files);
    });
}

bool isBigCovers(const Library& library) { return &library == &bigCovers(); }

void coldScan(benchmark::State& state, const Library& library) {
    const auto [seconds, cpuSeconds, written, last] = firstScans(state, library, false);
    setCounters(state, library, seconds, cpuSeconds);
    state.counters["written_MB"] = written;
    if (const auto floor = floorSeconds().find(library.folder); floor != floorSeconds().end())
        state.counters["x_floor"] = seconds / floor->second;
    if (const auto floor = floorCpuSeconds().find(library.folder); floor != floorCpuSeconds().end())
        state.counters["x_floor_cpu"] = cpuSeconds / floor->second;
    if (last.error) state.SetLabel(last.error->toStdString());
    if (isBigCovers(library)) {
        if (const std::optional<double> mpd = mpdFirstBuildSeconds(library, false)) {
            state.counters["mpd_s"] = *mpd;
            if (*mpd > 0) state.counters["x_mpd"] = seconds / *mpd;
        }
    } else if (const ksbench::MpdFigures* mpd = mpdFigures(library)) {
        setPeerCounters(state, seconds, mpd->scanSeconds, mpd->peakMegabytes);
    }
}

// MPD's cold "rescan" over the library, measured once per library and only when asked for.
std::optional<double> mpdColdSeconds(const Library& library) {
    if (!ksbench::MpdPeer::wanted()) return std::nullopt;
    static std::map<QString, double> measured;
    if (const auto found = measured.find(library.folder); found != measured.end()) return found->second;
    ksbench::MpdPeer mpd(library.folder);
    return measured[library.folder] = mpd.coldRescanSeconds(3, [&] { ksbench::evictFromPageCache(library.files); });
}

// The first scan after the page cache lost the library's files, as after a restart.
void coldScanFromDisk(benchmark::State& state, const Library& library) {
    const auto [seconds, cpuSeconds, written, last] = firstScans(state, library, true);
    setCounters(state, library, seconds, cpuSeconds);
    state.counters["written_MB"] = written;
    if (last.error) state.SetLabel(last.error->toStdString());
    const std::optional<double> mpd = isBigCovers(library) ? mpdFirstBuildSeconds(library, true) : mpdColdSeconds(library);
    if (mpd) {
        state.counters["mpd_s"] = *mpd;
        if (*mpd > 0) state.counters["x_mpd"] = seconds / *mpd;
    }
}

void noChangeRescan(benchmark::State& state, const Library& library) {
    QTemporaryDir work;
    const QString database = QDir(work.path()).filePath(QStringLiteral("library.db"));
    const QString art = QDir(work.path()).filePath(QStringLiteral("art"));
    scanOnce(library, database, art);
    double seconds = 0;
    double cpuSeconds = 0;
    qint64 changed = 0;
    ksbench::resetPeak();
    for (auto _ : state) {
        const ScanResult result = scanOnce(library, database, art);
        seconds = least(seconds, result.seconds);
        cpuSeconds = least(cpuSeconds, result.cpuSeconds);
        changed = result.last.changed;
    }
    setCounters(state, library, seconds, cpuSeconds);
    state.counters["changed"] = double(changed);
    if (const ksbench::MpdFigures* mpd = mpdFigures(library))
        setPeerCounters(state, seconds, mpd->noChangeSeconds, mpd->peakMegabytes);
}

// What a scan of the user's folder found: tracks, albums, artists and the files it left out.
void reportUserFolder(benchmark::State& state, const Library& library) {
    QTemporaryDir work;
    int unreadableTags = 0;
    const ks::LogSink previous = ks::setLogSink([&](const QString& line) {
        if (line.startsWith(QStringLiteral("the tags of "))) ++unreadableTags;
    });
    ScanResult result;
    const QString database = QDir(work.path()).filePath(QStringLiteral("library.db"));
    for (auto _ : state) result = scanOnce(library, database, QDir(work.path()).filePath(QStringLiteral("art")));
    ks::setLogSink(previous);
    auto db = ks::LocalDb::open(database);
    auto count = [&](const char* table) {
        auto query = db.db().prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        query.step();
        return query.int64(0);
    };
    const qint64 tracks = count("tracks");
    std::printf("%s: %lld tracks, %lld albums, %lld artists; %lld audio files skipped, %d read from folder names "
                "(tags unreadable)%s%s\n",
                qPrintable(library.folder), static_cast<long long>(tracks), static_cast<long long>(count("albums")),
                static_cast<long long>(count("artists")), static_cast<long long>(library.files.size() - tracks),
                unreadableTags, result.last.error ? "; " : "", result.last.error ? qPrintable(*result.last.error) : "");
    state.counters["tracks"] = double(tracks);
}

using Body = void (*)(benchmark::State&, const Library&);

void add(const std::string& name, Body body, std::function<const Library&()> library, int iterations) {
    benchmark::RegisterBenchmark(name.c_str(), [body, library](benchmark::State& state) { body(state, library()); })
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// The trees are made when the first benchmark of their size runs, not at start-up.
const bool registered = [] {
    ks::setLogSink([](const QString&) {}); // unreadable test files would flood the output
    if (!qEnvironmentVariableIsEmpty("KS_BENCH_MUSIC_DIR")) {
        add("BM_TagLibFloor/folder", tagLibFloor, userLibrary, 1);
        add("BM_ColdScan/folder", coldScan, userLibrary, 1);
        add("BM_NoChangeRescan/folder", noChangeRescan, userLibrary, 3);
        add("BM_FolderContents/folder", reportUserFolder, userLibrary, 1);
        return true;
    }
    for (const int count : {5000, 20000}) {
        const std::string size = std::to_string(count);
        const auto library = [count]() -> const Library& { return generated(count); };
        add("BM_TagLibFloor/" + size, tagLibFloor, library, 3);
        add("BM_ColdScan/" + size, coldScan, library, 3);
        add("BM_NoChangeRescan/" + size, noChangeRescan, library, 5);
    }
    add("BM_TagLibFloor/large_pictures", tagLibFloor, largePictures, 3);
    add("BM_ColdScan/large_pictures", coldScan, largePictures, 3);
    add("BM_ColdScanFromDisk/large_pictures", coldScanFromDisk, largePictures, 3);
    add("BM_TagLibFloor/big_covers", tagLibFloor, bigCovers, 3);
    add("BM_ColdScan/big_covers", coldScan, bigCovers, 3);
    add("BM_ColdScanFromDisk/big_covers", coldScanFromDisk, bigCovers, 3);
    return true;
}();

} // namespace
