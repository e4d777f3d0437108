#include "app/visualizer/analysis/visualizer_feed.h"

#include "app/playback/player_service.h"
#include "app/visualizer/analysis/tempo_grid.h"
#include "ks_core/base/atomic_file.h"
#include "ks_core/base/log.h"
#include "ks_core/base/signal_wait.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace app {

namespace {

// Longer than any track's decode; the analysis is cancelled when it is reached.
constexpr qint64 analysisTimeoutMs = 30 * 60 * 1000;

// Writes one cache file, then removes the least recently used files beyond the limit.
void writeCacheFile(const QString& path, const QByteArray& bytes, int limit) {
    try {
        const QString dir = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(dir)) throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(dir));
        ks::writeFileAtomically(path, bytes);
        QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.ksa")}, QDir::Files | QDir::Hidden);
        if (files.size() <= limit) return;
        std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
            return a.lastModified() < b.lastModified();
        });
        for (qsizetype i = 0; i < files.size() - limit; ++i)
            if (!QFile::remove(files[i].absoluteFilePath()))
                throw ks::Error(QStringLiteral("The file %1 could not be removed.").arg(files[i].absoluteFilePath()));
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("visualizer cache: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

VisualizerFeed::VisualizerFeed(PlayerService& player, QObject* parent) : QObject(parent), player_(player) {}

VisualizerFeed::~VisualizerFeed() { dispose(); }

QString VisualizerFeed::defaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("visualizer"));
}

QString VisualizerFeed::fileFor(const ks::Track& track) const {
    const qint64 ms = std::chrono::duration_cast<std::chrono::microseconds>(track.duration).count() / 1000;
    const QByteArray text = (track.id + QLatin1Char('|') + QString::number(ms)).toUtf8();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
    return QDir(folder()).filePath(name + QStringLiteral(".ksa"));
}

void VisualizerFeed::attach() {
    if (disposed_) return;
    if (++users_ > 1) return;
    failed_.clear();
    listening_ = connect(&player_, &PlayerService::changed, this, &VisualizerFeed::onPlayer);
    onPlayer();
}

void VisualizerFeed::detach() {
    if (users_ == 0 || --users_ > 0) return;
    disconnect(listening_);
    if (analysis_) analysis_->cancel();
    if (!loadingId_.isEmpty()) remove(loadingId_);
    lastTarget_.reset();
}

void VisualizerFeed::dispose() {
    if (std::exchange(disposed_, true)) return;
    if (users_ > 0) disconnect(listening_);
    if (analysis_) analysis_->cancel();
}

QCoro::Task<void> VisualizerFeed::settled() {
    const QPointer<VisualizerFeed> self(this);
    // The load that waits for the analysis lets go of it, and says so, once the analysis ends.
    while (self && analysis_) co_await ks::nextSignal(this, &VisualizerFeed::changed, std::chrono::milliseconds(100));
}

std::shared_ptr<TrackFeatures> VisualizerFeed::find(const QString& id) const {
    for (const auto& [key, features] : map_)
        if (key == id) return features;
    return nullptr;
}

void VisualizerFeed::remove(const QString& id) {
    std::erase_if(map_, [&id](const auto& entry) { return entry.first == id; });
}

QStringList VisualizerFeed::heldIds() const {
    QStringList out;
    for (const auto& entry : map_) out.append(entry.first);
    return out;
}

std::shared_ptr<TrackFeatures> VisualizerFeed::featuresFor(const std::optional<ks::Track>& track) const {
    return track ? find(track->id) : nullptr;
}

std::vector<ks::Track> VisualizerFeed::candidates() const {
    std::vector<ks::Track> out;
    for (const QueueEntryPtr& entry : {player_.currentEntry(), player_.nextEntry()})
        if (entry && !failed_.contains(entry->track.id)) out.push_back(entry->track);
    return out;
}

void VisualizerFeed::onPlayer() {
    if (disposed_) return;
    const std::vector<ks::Track> wanted = candidates();
    auto isWanted = [&wanted](const QString& id) {
        return std::any_of(wanted.begin(), wanted.end(), [&id](const ks::Track& t) { return t.id == id; });
    };
    if (map_.size() > 4) {
        const auto keys = heldIds();
        for (const QString& key : keys) {
            if (map_.size() <= 4) break;
            if (!isWanted(key) && key != loadingId_) remove(key);
        }
    }
    std::optional<ks::Track> target;
    for (const ks::Track& t : wanted) {
        const auto features = find(t.id);
        if (!features || !features->complete()) {
            target = t;
            break;
        }
    }
    // The current track's stream is read a second time only once the player has opened it: some
    // servers refuse a second request for a track while the first is starting.
    const QueueEntryPtr current = player_.currentEntry();
    if (target && current && current->track.id == target->id && !player_.readableNow(*target)) return;
    const QString targetId = target ? target->id : QString();
    if (lastTarget_ && *lastTarget_ == targetId) return;
    lastTarget_ = targetId;
    if (analysis_ && !isWanted(analysisId_)) {
        analysis_->cancel();
        remove(analysisId_);
    }
    if (target && loadingId_.isEmpty()) load(*target);
}

void VisualizerFeed::load(const ks::Track& track) {
    loadingId_ = track.id;
    if (auto cached = read(track)) {
        remove(track.id);
        map_.emplace_back(track.id, cached);
        loadingId_.clear();
        Q_EMIT changed();
        tempoOf(cached);
        again();
        return;
    }
    if (users_ == 0) {
        loadingId_.clear();
        return;
    }
    QString uri;
    try {
        const QUrl url = player_.uriFor(track);
        uri = url.isLocalFile() ? url.toLocalFile() : url.toString();
    } catch (const std::exception&) {
        uri.clear();
    }
    if (uri.isEmpty()) {
        loadingId_.clear();
        failed_.insert(track.id);
        again();
        return;
    }
    analysis_ = startAnalysis(uri);
    analysisId_ = track.id;
    const quint64 run = ++analysisRun_;
    const std::shared_ptr<TrackFeatures> features = analysis_->features();
    remove(track.id);
    map_.emplace_back(track.id, features);
    connect(analysis_.get(), &TrackAnalysis::changed, this, &VisualizerFeed::changed);
    // Connections rather than a wait: when the feed goes, nothing of this load is left waiting.
    // The end is taken on a later turn, outside the analysis's own signal, since it lets go of it.
    const auto ended = [this, run, track, features](bool succeeded) {
        if (run == analysisRun_ && analysis_) analysisEnded(track, features, succeeded);
    };
    connect(analysis_.get(), &TrackAnalysis::finished, this, ended, Qt::QueuedConnection);
    QTimer::singleShot(analysisTimeoutMs, this, [ended] { ended(false); });
}

void VisualizerFeed::analysisEnded(const ks::Track& track, const std::shared_ptr<TrackFeatures>& features, bool succeeded) {
    if (!analysis_->succeeded()) analysis_->cancel();
    analysis_.reset();
    analysisId_.clear();
    loadingId_.clear();
    if (succeeded) {
        cache(track, *features);
        tempoOf(features);
    } else if (find(track.id) == features) {
        remove(track.id);
        if (users_ > 0 && !cancelledFor(track)) failed_.insert(track.id);
    }
    Q_EMIT changed();
    again();
}

void VisualizerFeed::again() {
    lastTarget_.reset();
    if (users_ > 0 && !disposed_) onPlayer();
}

bool VisualizerFeed::cancelledFor(const ks::Track& track) const {
    const QueueEntryPtr current = player_.currentEntry();
    const QueueEntryPtr next = player_.nextEntry();
    return !(current && current->track.id == track.id) && !(next && next->track.id == track.id);
}

std::shared_ptr<TrackFeatures> VisualizerFeed::read(const ks::Track& track) {
    const QString path = fileFor(track);
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadWrite)) return nullptr;
    std::optional<TrackFeatures> features = TrackFeatures::decode(file.readAll());
    if (!features) return nullptr;
    // Refreshed on every read: the cache limit removes the least recently used files first.
    file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    return std::make_shared<TrackFeatures>(std::move(*features));
}

QFuture<void> VisualizerFeed::cache(const ks::Track& track, const TrackFeatures& features) {
    // Writing, listing the folder and sorting it by age took tens of milliseconds here.
    if (!writer_) writer_ = std::make_unique<ks::JobThread>(QStringLiteral("visualizer cache"));
    std::function<void()> write = [path = fileFor(track), bytes = features.encode()] {
        writeCacheFile(path, bytes, cacheLimit);
    };
    return writer_->run<void>(std::move(write));
}

QCoro::Task<void> VisualizerFeed::tempoOf(std::shared_ptr<TrackFeatures> features) {
    if (features->tempoAsked) co_return;
    features->tempoAsked = true;
    // The input is made on the worker too: for a track of hours it takes tens of milliseconds.
    // The features are complete and nothing appends to them any more.
    QFuture<std::optional<TempoGrid>> future = ks::runOnNewThread<std::optional<TempoGrid>>(
        [features = std::shared_ptr<const TrackFeatures>(features)] { return estimateTempo(TempoInput::of(*features)); });
    QPointer<VisualizerFeed> self(this);
    // The features are kept alive by this task; the feed may be gone when the estimate comes.
    std::optional<TempoGrid> grid;
    QString failure;
    try {
        grid = co_await future;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) {
        ks::debugLog(QStringLiteral("visualizer tempo: ") + failure);
        co_return;
    }
    features->tempo = std::move(grid);
    if (self) Q_EMIT self->changed();
}

} // namespace app
