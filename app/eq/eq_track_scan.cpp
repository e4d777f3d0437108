/*
 * Turns changes of the player and the controller into measurements of the current track. changed
 * starts a PCM for a new track, pcmSettled starts the first whole run, and later curve changes
 * start a quick run and the debounce timer. The runs are coroutines that suspend while a worker
 * measures, so the track, the curve or the scan itself may be gone when they resume. Files of
 * earlier tracks wait in released_ until neither kind of run is under way.
 */
#include "app/eq/eq_track_scan.h"

#include "app/eq/eq_controller.h"
#include "app/eq/eq_track_peaks.h"
#include "app/playback/player_service.h"
#include "app/visualizer/analysis/track_pcm.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/own_thread_call.h"

#include <QPointer>

#include <pthread.h>

#include <cstring>

namespace app {
namespace {

const QString failurePrefix = QStringLiteral("equalizer scan: ");

// The worker's name for debuggers; the system keeps at most 15 bytes of it.
void nameThread(const char* name) {
    // The last byte stays zero, so "equalizer quick scan" is cut to "equalizer quick".
    // pthread_setname_np refuses longer names.
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
}

template <typename T>
QCoro::Task<T> onWorker(std::function<T()> work) {
    QCoro::Task<std::optional<T>> running =
        ks::callInOwnThread<T>(std::move(work), ks::Clock::system(), EqTrackScan::measureTimeoutMs);
    std::optional<T> result = co_await std::move(running);
    // No result means that measureTimeoutMs ran out; as an exception it reaches the same handler
    // as a failed measurement.
    if (!result) throw ks::Error(QStringLiteral("The equalizer's measurement of the track took too long."));
    co_return std::move(*result);
}

} // namespace

EqTrackScan::EqTrackScan(PlayerService& player, EqController& controller, ks::Clock& clock, QObject* parent)
    : QObject(parent), startPcm(&TrackPcm::start), measureWhole(&EqTrackScan::measureWholeOnWorker),
      measureLoudest(&EqTrackScan::measureLoudestOnWorker), player_(player), controller_(controller),
      debounce_(clock.makeTimer()) {
    debounce_->onTimeout = [this] { startWhole(); };
}

EqTrackScan::~EqTrackScan() {
    debounce_->stop();
    // A run still under way reads a file the system keeps until it is closed.
    if (pcm_) std::exchange(pcm_, nullptr)->dispose();
    for (const std::shared_ptr<TrackPcm>& pcm : released_) pcm->dispose();
}

void EqTrackScan::attach() {
    connect(&player_, &PlayerService::changed, this, &EqTrackScan::changed);
    connect(&controller_, &EqController::changed, this, &EqTrackScan::changed);
    changed();
}

EqChainRequest EqTrackScan::requestFor(const EqProfile& profile) {
    EqChainRequest request;
    request.bands = profile.bands();
    request.corrections = profile.activeCorrectionBands();
    return request;
}

QCoro::Task<EqTrackScan::Whole> EqTrackScan::measureWholeOnWorker(QString path, EqChainRequest request) {
    // The worker gets its own copies of path and request and touches no member of the scan.
    std::function<Whole()> work = [path, request] {
        nameThread("equalizer scan");
        const EqTrackPeaks peaks = trackPeaks(path, request);
        // The loudest value comes from the same function as a quick run's, so the two can be
        // compared.
        return Whole{peaks.raw, peaks.equalized, peaks.positions, loudestPeak(path, request, peaks.positions)};
    };
    QCoro::Task<Whole> measuring = onWorker(std::move(work));
    co_return co_await std::move(measuring);
}

QCoro::Task<double> EqTrackScan::measureLoudestOnWorker(QString path, EqChainRequest request,
                                                        std::vector<qint64> positions) {
    std::function<double()> work = [path, request, positions] {
        nameThread("equalizer quick scan");
        return loudestPeak(path, request, positions);
    };
    QCoro::Task<double> measuring = onWorker(std::move(work));
    co_return co_await std::move(measuring);
}

void EqTrackScan::changed() {
    const QueueEntryPtr entry = player_.currentEntry();
    const std::optional<QString> id = entry ? std::optional<QString>(entry->track.id) : std::nullopt;
    // Only another track, or none, drops the PCM; a changed curve keeps it and its positions.
    if (id != trackId_) {
        release();
        trackId_ = id;
    }
    if (!entry || !controller_.scanWanted()) return;
    // A stream waits until the player has opened it; that change comes back here.
    if (!pcm_ && !player_.readableNow(entry->track)) return;
    if (!pcm_) {
        try {
            const QUrl url = player_.uriFor(entry->track);
            pcm_ = startPcm(url.isLocalFile() ? url.toLocalFile() : url.toString());
        } catch (const std::exception& failure) {
            // pcm_ stays empty here, so the next change tries again.
            ks::debugLog(failurePrefix + ks::messageOf(failure));
            return;
        }
        TrackPcm* pcm = pcm_.get();
        if (const std::optional<bool> now = pcm->readyNow()) {
            pcmSettled(pcm, *now);
        } else {
            // The pointer is captured to tell a late signal of an earlier track's PCM from the
            // current one.
            connect(pcm, &TrackPcm::settled, this, [this, pcm](bool ready) { pcmSettled(pcm, ready); });
        }
        // The first whole run is started by pcmSettled, so nothing is left to do here.
        return;
    }
    const std::optional<EqProfile> profile = controller_.scanProfile();
    if (!ready_ || !profile || controller_.hasScanned(*profile)) return;
    // The quick run gives its estimate while the timer still waits for the curve to settle.
    if (!controller_.hasEstimated(*profile)) startQuick();
    debounce_->start(debounceMs);
}

void EqTrackScan::pcmSettled(TrackPcm* pcm, bool ready) {
    // After a failed decode ready_ stays false while pcm_ stays set, so this track is not decoded
    // again until the track changes.
    if (!ready || pcm != pcm_.get() || ready_) return;
    ready_ = true;
    startWhole();
}

void EqTrackScan::startWhole() { ks::runDetached(runWhole(), failurePrefix); }
void EqTrackScan::startQuick() { ks::runDetached(runQuick(), failurePrefix); }

QCoro::Task<void> EqTrackScan::runWhole() {
    if (wholeRunning_) {
        // Several requests during a run become one more run, which reads the profile afresh when
        // it starts.
        wholeAgain_ = true;
        co_return;
    }
    const std::optional<EqProfile> profile = controller_.scanProfile();
    if (!pcm_ || !ready_ || !trackId_ || !profile) co_return;
    // Even a known result is measured again while the positions are missing, because quick runs
    // need them.
    if (controller_.hasScanned(*profile) && positions_) co_return;
    wholeRunning_ = true;
    ++wholeRuns_;
    // A copy, since trackId_ may name another track after the await; the controller must get the
    // result under the track it was measured on.
    const QString measured = *trackId_;
    // The scan may be destroyed while the run is suspended, so self is checked before any member
    // is used.
    QPointer<EqTrackScan> self(this);
    try {
        QCoro::Task<Whole> measuring = measureWhole(pcm_->path(), requestFor(*profile));
        const Whole whole = co_await std::move(measuring);
        if (!self) co_return;
        // Positions of a track that is no longer current must not be stored for the new one.
        if (!positions_ && trackId_ == measured) positions_ = whole.positions;
        controller_.setScanned(measured, *profile, eqPeakDb(whole.equalized), eqPeakDb(whole.loudest), eqPeakDb(whole.raw));
    } catch (...) {
        if (!self) co_return;
        ks::debugLog(failurePrefix + ks::messageOf(std::current_exception()));
    }
    // Must be cleared before the next two steps: letGo does nothing while it is set, and
    // startWhole would only queue again.
    wholeRunning_ = false;
    letGo();
    if (wholeAgain_) {
        wholeAgain_ = false;
        startWhole();
    }
}

QCoro::Task<void> EqTrackScan::runQuick() {
    if (quickRunning_) {
        quickAgain_ = true;
        co_return;
    }
    const std::optional<EqProfile> profile = controller_.scanProfile();
    // Without positions from a whole run there is nothing to sample, and the whole run has to do
    // alone.
    if (!pcm_ || !trackId_ || !profile || !positions_ || controller_.hasEstimated(*profile)) co_return;
    quickRunning_ = true;
    ++quickRuns_;
    const QString measured = *trackId_;
    QPointer<EqTrackScan> self(this);
    try {
        QCoro::Task<double> measuring = measureLoudest(pcm_->path(), requestFor(*profile), *positions_);
        const double loudest = co_await std::move(measuring);
        if (!self) co_return;
        controller_.setEstimated(measured, *profile, eqPeakDb(loudest));
    } catch (...) {
        if (!self) co_return;
        ks::debugLog(failurePrefix + ks::messageOf(std::current_exception()));
    }
    quickRunning_ = false;
    letGo();
    if (quickAgain_) {
        quickAgain_ = false;
        startQuick();
    }
}

void EqTrackScan::release() {
    debounce_->stop();
    ready_ = false;
    positions_.reset();
    // A run may still be reading this file, so it is parked here; letGo disposes of it at once if
    // none is.
    if (pcm_) released_.push_back(std::exchange(pcm_, nullptr));
    letGo();
}

void EqTrackScan::letGo() {
    if (wholeRunning_ || quickRunning_) return;
    for (const std::shared_ptr<TrackPcm>& pcm : std::exchange(released_, {})) pcm->dispose();
}

} // namespace app
