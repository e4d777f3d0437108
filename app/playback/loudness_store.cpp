#include "app/playback/loudness_store.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

namespace app {

namespace {

constexpr double target = -18.0; // LUFS that a measured track is levelled to

using Rows = std::vector<std::pair<QString, MeasuredLoudness>>;
struct Sections {
    Rows tracks;
    Rows albums;
};

double rounded(double x) { return std::round(x * 1000.0) / 1000.0; }

nlohmann::ordered_json rowOf(const MeasuredLoudness& result) {
    nlohmann::ordered_json row = nlohmann::ordered_json::array();
    if (result.lufs) row.push_back(rounded(*result.lufs));
    else row.push_back(nullptr);
    row.push_back(rounded(result.peak));
    if (result.blocks) row.push_back(*result.blocks);
    return row;
}

std::optional<MeasuredLoudness> resultOf(const nlohmann::json& row) {
    if (!row.is_array() || row.size() < 2 || row.size() > 3) return std::nullopt;
    if (!row[1].is_number()) return std::nullopt;
    if (!row[0].is_null() && !row[0].is_number()) return std::nullopt;
    MeasuredLoudness result;
    if (row[0].is_number()) result.lufs = row[0].get<double>();
    result.peak = row[1].get<double>();
    if (row.size() == 3) {
        if (row[2].is_number_integer()) result.blocks = row[2].get<qint64>();
        else if (!row[2].is_null()) return std::nullopt;
    }
    return result;
}

Rows sectionOf(const nlohmann::json& document, const char* name) {
    Rows rows;
    const auto found = document.find(name);
    if (found == document.end() || !found->is_object()) return rows;
    for (const auto& [key, value] : found->items())
        if (const std::optional<MeasuredLoudness> result = resultOf(value))
            rows.emplace_back(QString::fromStdString(key), *result);
    return rows;
}

// Reads and decodes the file; off the UI thread, since the file grows with the library.
Sections readFile(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) throw ks::Error(QStringLiteral("%1 could not be read: %2").arg(path, in.errorString()));
    const QByteArray bytes = in.readAll();
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const nlohmann::json::exception& error) {
        throw ks::Error(QStringLiteral("%1 is not readable JSON: %2").arg(path, QString::fromUtf8(error.what())));
    }
    if (!document.is_object()) return {};
    return {sectionOf(document, "tracks"), sectionOf(document, "albums")};
}

// A section of the document in the rows' order. The keys are unique (they come from a map), so
// the rows are appended to the object as they are: adding them by key would search the object
// for each one, which takes minutes for a large library.
nlohmann::ordered_json sectionJson(const Rows& rows) {
    nlohmann::ordered_json section = nlohmann::ordered_json::object();
    auto& members = section.get_ref<nlohmann::ordered_json::object_t&>();
    members.reserve(rows.size());
    for (const auto& [key, result] : rows) members.emplace_back(key.toStdString(), rowOf(result));
    return section;
}

QByteArray documentOf(const Sections& rows) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["v"] = 1;
    document["tracks"] = sectionJson(rows.tracks);
    document["albums"] = sectionJson(rows.albums);
    return QByteArray::fromStdString(document.dump());
}

} // namespace

// What the store and its writing threads share. Saves are numbered; writes of the file run one
// at a time, and a save whose rows are older than those in the file is dropped, so that the
// file never goes back to older rows when two saves overlap.
struct LoudnessStore::Writes {
    std::atomic<qint64> started = 0; // the number of the newest save
    std::mutex mutex;
    qint64 written = 0; // the number of the save in the file

    // The writing threads not yet done, so that the store's end can wait for them.
    std::mutex runningMutex;
    std::condition_variable allDone;
    int running = 0;

    void begin() {
        const std::lock_guard lock(runningMutex);
        ++running;
    }
    void end() {
        {
            const std::lock_guard lock(runningMutex);
            --running;
        }
        allDone.notify_all();
    }
    // True when every write ended within the limit.
    bool waitForAll(std::chrono::milliseconds limit) {
        std::unique_lock lock(runningMutex);
        return allDone.wait_for(lock, limit, [this] { return running == 0; });
    }
};

namespace {

void writeFile(const QString& path, const Sections& rows, LoudnessStore::Writes& writes, qint64 number) {
    const QByteArray bytes = documentOf(rows);
    const std::lock_guard lock(writes.mutex);
    if (number < writes.written) return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(folder));
    ks::writeFileAtomically(path, bytes);
    writes.written = number;
}

} // namespace

LoudnessStore::LoudnessStore(std::optional<QString> file, ks::Clock& clock)
    : file_(std::move(file)), clock_(clock), writes_(std::make_shared<Writes>()) {}

// A save still writing is waited for, a while, so that quitting right after a result does not
// leave the file without it.
LoudnessStore::~LoudnessStore() {
    if (!writes_->waitForAll(std::chrono::seconds(10)))
        ks::debugLog(QStringLiteral("loudness store: a save was still writing when the store closed."));
}

QString LoudnessStore::keyOf(const ks::Track& track) {
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(track.duration).count();
    return track.id + QLatin1Char('|') + QString::number(ms);
}

std::optional<MeasuredLoudness> LoudnessStore::trackResult(const ks::Track& track) const {
    const auto found = tracks_.find(keyOf(track));
    if (found == tracks_.end()) return std::nullopt;
    return found->second;
}

std::optional<MeasuredLoudness> LoudnessStore::albumResult(const QString& albumId) const {
    const auto found = albums_.find(albumId);
    if (found == albums_.end()) return std::nullopt;
    return found->second;
}

void LoudnessStore::put(const ks::Track& track, const MeasuredLoudness& result) {
    tracks_[keyOf(track)] = result;
    saveSoon();
}

void LoudnessStore::putAlbum(const QString& albumId, const MeasuredLoudness& result) {
    albums_[albumId] = result;
    saveSoon();
}

void LoudnessStore::saveSoon() {
    if (!file_) return;
    if (!timer_) {
        timer_ = clock_.makeTimer();
        timer_->onTimeout = [this] {
            auto run = [](LoudnessStore* store) -> QCoro::Task<void> { co_await store->save(); };
            run(this);
        };
    }
    timer_->start(saveDelayMs);
}

QCoro::Task<void> LoudnessStore::save() {
    if (timer_) timer_->stop();
    if (!file_) co_return;
    // The rows are copied here (their texts are shared, not copied); the document is built and
    // written on a thread of its own, since it grows with the library.
    Sections rows{Rows(tracks_.begin(), tracks_.end()), Rows(albums_.begin(), albums_.end())};
    const qint64 number = ++writes_->started;
    writes_->begin();
    std::function<void()> work = [path = *file_, rows = std::move(rows), writes = writes_, number] {
        struct Ending {
            LoudnessStore::Writes& writes;
            ~Ending() { writes.end(); }
        } ending{*writes};
        writeFile(path, rows, *writes, number);
    };
    QString failure;
    try {
        QFuture<void> writing = ks::runOnNewThread<void>(std::move(work));
        co_await writing;
    } catch (...) {
        failure = ks::messageOf(std::current_exception());
    }
    // The store may be gone by now: nothing of it is touched any more.
    if (!failure.isEmpty()) ks::debugLog(QStringLiteral("loudness store: ") + failure);
}

QCoro::Task<void> LoudnessStore::load() {
    if (!file_ || !QFileInfo::exists(*file_)) co_return;
    const QString path = *file_;
    Sections read;
    bool failed = false;
    QString failure;
    try {
        std::function<Sections()> work = [path] { return readFile(path); };
        QFuture<Sections> reading = ks::runOnNewThread<Sections>(std::move(work));
        read = co_await reading;
    } catch (...) {
        failed = true;
        failure = ks::messageOf(std::current_exception());
    }
    if (failed) {
        ks::debugLog(QStringLiteral("loudness store: ") + failure);
        co_return;
    }
    for (auto& [key, result] : read.tracks)
        if (!tracks_.contains(key)) tracks_[key] = result;
    for (auto& [key, result] : read.albums)
        if (!albums_.contains(key)) albums_[key] = result;
}

std::optional<LoudnessPart> LoudnessStore::partOf(const ks::Track& track) const {
    const std::optional<MeasuredLoudness> stored = trackResult(track);
    std::optional<double> lufs;
    if (track.gain) lufs = target - *track.gain;
    else if (stored) lufs = stored->lufs;
    if (!lufs) return std::nullopt;
    const double ms = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(track.duration).count());
    const double weight = !track.gain && stored && stored->blocks ? static_cast<double>(*stored->blocks) : ms / 100.0;
    std::optional<double> peak = track.peak;
    if (!peak && stored) peak = stored->peak;
    return LoudnessPart{*lufs, peak, weight};
}

ks::Track LoudnessStore::fill(const ks::Track& track) const {
    ks::Track filled = track;
    if (!track.gain)
        if (const std::optional<MeasuredLoudness> measured = trackResult(track); measured && measured->lufs) {
            filled.gain = target - *measured->lufs;
            filled.peak = track.peak ? track.peak : ks::OptionalReal(measured->peak);
        }
    if (!track.albumGain && track.albumId)
        if (const std::optional<MeasuredLoudness> measured = albumResult(*track.albumId); measured && measured->lufs) {
            filled.albumGain = target - *measured->lufs;
            filled.albumPeak = track.albumPeak ? track.albumPeak : ks::OptionalReal(measured->peak);
        }
    return filled;
}

} // namespace app
