#pragma once

#include "app/visualizer/analysis/feature_chunk.h"
#include "app/visualizer/analysis/track_features.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// One track analysed in the background into per-frame features: a worker thread decodes it with
// its own libmpv instance to 12 kHz mono into a file of this process's decode folder (see
// DecodeFolder), follows the file as it grows, and sends new frames every 40 ms; they are
// appended to `features`, which can be read meanwhile. A decode whose file holds less than the
// track's length (a full disk) ends as not succeeded. UI thread only.
class TrackAnalysis final : public QObject {
    Q_OBJECT

public:
    static std::unique_ptr<TrackAnalysis> start(const QString& uri);
    ~TrackAnalysis() override;

    QString uri() const { return uri_; }
    const std::shared_ptr<TrackFeatures>& features() const { return features_; }
    // None while running; true when the worker finished cleanly and nobody cancelled.
    std::optional<bool> succeeded() const { return succeeded_; }
    bool cancelled() const { return cancelled_; }
    // Stops the worker; the analysis then ends as not succeeded. Later calls do nothing.
    void cancel();
    // Waits for the end, at most `timeoutMs`; gives `succeeded` (a time-out gives false).
    QCoro::Task<bool> done(qint64 timeoutMs);

    static int liveWorkers();

Q_SIGNALS:
    void changed(); // after every appended chunk and at the end
    void finished(bool succeeded);
    void stopRequested(); // to the worker only

private:
    explicit TrackAnalysis(QString uri);
    void run();
    void finish(bool ok);

    QString uri_;
    std::shared_ptr<TrackFeatures> features_ = std::make_shared<TrackFeatures>();
    std::optional<bool> succeeded_;
    bool cancelled_ = false;
};

} // namespace app
