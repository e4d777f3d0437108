#pragma once

#include "app/visualizer/analysis/track_analysis.h"
#include "app/visualizer/analysis/track_features.h"

#include "ks_core/base/job_thread.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

class PlayerService;

// Keeps the features of the playing track and of the one after it ready for the visualizer
// scenes: from the analysis cache on disk, or else from a fresh analysis whose features can be
// read while they grow and are cached when it succeeds; then the tempo is estimated on a worker.
// It works only while a user is attached. UI thread only.
class VisualizerFeed final : public QObject {
    Q_OBJECT

public:
    static constexpr int cacheLimit = 150;

    // The player must outlive the feed.
    explicit VisualizerFeed(PlayerService& player, QObject* parent = nullptr);
    ~VisualizerFeed() override;

    void attach();
    void detach();
    int users() const { return users_; }
    // The features of the track, possibly still growing, or null.
    std::shared_ptr<TrackFeatures> featuresFor(const std::optional<ks::Track>& track) const;
    void dispose();
    // Ends once no analysis runs: after `dispose`, the one that was running has stopped.
    QCoro::Task<void> settled();

    // The cache file of a track: the SHA-1 of "<id>|<duration in ms>" in the cache folder.
    QString fileFor(const ks::Track& track) const;
    // Writes the features to the track's cache file and then keeps the folder to the cache limit,
    // both on the cache's writing thread, in the order asked; a failure is logged. The future
    // ends once it is done.
    QFuture<void> cache(const ks::Track& track, const TrackFeatures& features);
    static QString defaultFolder();

    // Replaceable for tests.
    std::function<QString()> folder = &VisualizerFeed::defaultFolder;
    std::function<std::unique_ptr<TrackAnalysis>(const QString& uri)> startAnalysis = &TrackAnalysis::start;

    const QSet<QString>& failed() const { return failed_; }
    bool loading() const { return !loadingId_.isEmpty(); }
    const TrackAnalysis* runningAnalysis() const { return analysis_.get(); }
    QStringList heldIds() const;

Q_SIGNALS:
    void changed();

private:
    void onPlayer();
    void load(const ks::Track& track);
    void analysisEnded(const ks::Track& track, const std::shared_ptr<TrackFeatures>& features, bool succeeded);
    void again();
    bool cancelledFor(const ks::Track& track) const;
    std::shared_ptr<TrackFeatures> read(const ks::Track& track);
    QCoro::Task<void> tempoOf(std::shared_ptr<TrackFeatures> features);
    void remove(const QString& id);
    std::shared_ptr<TrackFeatures> find(const QString& id) const;
    std::vector<ks::Track> candidates() const;

    PlayerService& player_;
    QMetaObject::Connection listening_;
    int users_ = 0;
    std::vector<std::pair<QString, std::shared_ptr<TrackFeatures>>> map_; // in insertion order
    std::unique_ptr<TrackAnalysis> analysis_;
    QString analysisId_;
    quint64 analysisRun_ = 0; // which analysis an end or a time-out belongs to
    QString loadingId_;
    QSet<QString> failed_;
    std::optional<QString> lastTarget_;
    bool disposed_ = false;
    std::unique_ptr<ks::JobThread> writer_; // made for the first write
};

} // namespace app
