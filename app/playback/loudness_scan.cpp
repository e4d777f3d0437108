/*
 * Picks one piece of loudness work at a time, runs it as a coroutine and stores the result. The
 * service's change signal enters changed(), next() chooses a track or an album, and run() or
 * runAlbum() holds busy_ until the work ends; both measure through measureOne(). Clearing busy_
 * and then telling the service brings control back to changed() for the next choice. The store and
 * the two failure sets keep next() from choosing finished or failed work again.
 */
#include "app/playback/loudness_scan.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/loudness_measure.h"
#include "app/playback/loudness_store.h"
#include "app/playback/player_service.h"
#include "app/visualizer/analysis/track_pcm.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/own_thread_call.h"

#include <QPointer>

#include <pthread.h>

namespace app {

namespace {

constexpr int upcomingLooked = 100;
// Bounds of one measurement: an hour-long file decodes and measures in well under a minute.
constexpr qint64 decodeTimeoutMs = 15 * 60 * 1000;
constexpr qint64 measureTimeoutMs = 15 * 60 * 1000;


} // namespace

// The scan passes itself as the stopper, so destroying it ends a decode still under way.
LoudnessScan::LoudnessScan(PlayerService& service, LoudnessStore& store, QObject* parent)
    : QObject(parent),
      measure([this](QString uri) { return measureTrack(std::move(uri), this); }),
      service_(service),
      store_(store) {}

void LoudnessScan::attach() {
    service_.setLoudnessStore(&store_);
    connect(&service_, &PlayerService::changed, this, &LoudnessScan::changed);
    changed();
}

QCoro::Task<std::optional<MeasuredLoudness>> LoudnessScan::measureTrack(QString uri, QObject* stopper) {
    const std::shared_ptr<TrackPcm> pcm = TrackPcm::start(uri);
    // The reference is given back once, by the end of the measurement or by the stopper's end,
    // which also ends the wait for the decode.
    auto givenBack = std::make_shared<bool>(false);
    // Holds only a weak pointer, so the connection does not keep the PCM alive, and shares the
    // flag with the coroutine, which reads it after the wait.
    const auto giveBack = [weak = std::weak_ptr<TrackPcm>(pcm), givenBack] {
        if (*givenBack) return;
        *givenBack = true;
        if (const std::shared_ptr<TrackPcm> live = weak.lock()) live->dispose();
    };
    QMetaObject::Connection stopping;
    if (stopper) stopping = QObject::connect(stopper, &QObject::destroyed, pcm.get(), giveBack);
    const bool decoded = co_await pcm->ready(decodeTimeoutMs);
    if (!decoded || *givenBack) {
        QObject::disconnect(stopping);
        giveBack();
        co_return std::nullopt;
    }
    const QString path = pcm->path();
    std::optional<MeasuredLoudness> result;
    // Kept instead of thrown on at once, so that the disconnect and the release below run after a
    // failure as well.
    std::exception_ptr failure;
    try {
        std::function<MeasuredLoudness()> work = [path] {
            pthread_setname_np(pthread_self(), "loudness scan");
            return measureLoudness(path);
        };
        QCoro::Task<std::optional<MeasuredLoudness>> measuring =
            ks::callInOwnThread<MeasuredLoudness>(std::move(work), ks::Clock::system(), measureTimeoutMs);
        result = co_await measuring;
        if (!result) failure = std::make_exception_ptr(ks::Error(QStringLiteral("The loudness measurement took too long.")));
    } catch (...) {
        failure = std::current_exception();
    }
    QObject::disconnect(stopping);
    giveBack();
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

// Signals that arrive during a run are dropped here; the notification at the run's end makes up
// for them.
void LoudnessScan::changed() {
    if (busy_) return;
    const Work work = next();
    if (const auto* track = std::get_if<ks::Track>(&work)) {
        run(*track);
    } else if (const auto* album = std::get_if<AlbumWork>(&work)) {
        runAlbum(album->albumId);
    }
}

bool LoudnessScan::wanted(const ks::Track& track) const {
    // A stored result counts even when it holds no loudness, so a silent track is not measured
    // over and over.
    return !track.gain && !store_.has(track) && !failedTracks_.contains(LoudnessStore::keyOf(track));
}

std::optional<QString> LoudnessScan::albumWanted(const ks::Track& track) const {
    if (!service_.loudness().byAlbum || !track.albumId || track.albumGain) return std::nullopt;
    if (store_.hasAlbum(*track.albumId) || failedAlbums_.contains(*track.albumId)) return std::nullopt;
    return track.albumId;
}

LoudnessScan::Work LoudnessScan::next() const {
    if (!service_.loudness().on) return {};
    if (const QueueEntryPtr current = service_.queueEntry()) {
        // Nothing is read while the player is still opening the current track's stream.
        if (!service_.readableNow(current->track)) return {};
        if (wanted(current->track)) return current->track;
        if (const std::optional<QString> album = albumWanted(current->track)) return AlbumWork{*album};
    }
    const QList<QueueEntryPtr> ahead = service_.upcoming();
    for (qsizetype i = 0; i < ahead.size() && i < upcomingLooked; ++i) {
        // The album goes before the track here, since the album pass measures its wanted tracks as
        // well. For the current entry above the order is reversed, so its own gain comes first.
        if (const std::optional<QString> album = albumWanted(ahead[i]->track)) return AlbumWork{*album};
        if (wanted(ahead[i]->track)) return ahead[i]->track;
    }
    return {};
}

// The track is taken by value because the caller's copy dies once this coroutine suspends. No try
// is needed around the wait: measureOne() turns a failed measurement into an entry in
// failedTracks_.
QCoro::Task<void> LoudnessScan::run(ks::Track track) {
    busy_ = true;
    QPointer<LoudnessScan> self(this);
    service_.setLoudnessMeasuring(track.id);
    co_await measureOne(track);
    if (!self) co_return;
    // Must be cleared before the notification, or changed() would return at once and the next work
    // would not start.
    busy_ = false;
    service_.setLoudnessMeasuring(std::nullopt);
}

QCoro::Task<void> LoudnessScan::runAlbum(QString albumId) {
    busy_ = true;
    QPointer<LoudnessScan> self(this);
    QString failure;
    try {
        co_await album(albumId);
    } catch (...) {
        failure = ks::messageOf(std::current_exception());
        if (failure.isEmpty()) failure = QStringLiteral("failed");
    }
    if (!self) co_return;
    if (!failure.isEmpty()) {
        ks::debugLog(QStringLiteral("loudness scan: album %1: %2").arg(albumId, failure));
        // Recorded before busy_ is cleared, or next() could pick the same album again at once.
        failedAlbums_.insert(albumId);
    }
    busy_ = false;
    service_.setLoudnessMeasuring(std::nullopt);
}

QCoro::Task<void> LoudnessScan::album(QString albumId) {
    CombinedBackend* source = service_.parked() ? service_.parked()->backend : service_.backend();
    QList<ks::Track> tracks;
    if (source) tracks = co_await source->tracksForAlbum(albumId);
    if (tracks.isEmpty()) {
        failedAlbums_.insert(albumId);
        co_return;
    }
    QList<ks::Track> toMeasure;
    for (const ks::Track& track : tracks)
        if (wanted(track)) toMeasure.append(track);
    const int total = static_cast<int>(tracks.size());
    // Tracks that need no measuring count as done: with 12 tracks of which 3 are wanted, the
    // progress shown is 9, 10 and 11 of 12.
    int done = total - static_cast<int>(toMeasure.size());
    QPointer<LoudnessScan> self(this);
    for (const ks::Track& track : toMeasure) {
        // The settings are read afresh for each track. Leaving here does not mark the album as
        // failed, so it can be picked again later, and the tracks measured so far stay in the
        // store.
        const LoudnessSettings settings = service_.loudness();
        if (!settings.on || !settings.byAlbum) co_return;
        service_.setMeasuringProgress(track.id, PlayerService::AlbumProgress{albumId, done, total});
        co_await measureOne(track);
        if (!self) co_return;
        ++done;
    }
    // Tracks with a tag gain take part too. One with neither a gain nor a measured loudness gives
    // no part, and the album is combined from the rest.
    std::vector<LoudnessPart> parts;
    for (const ks::Track& track : tracks)
        if (const std::optional<LoudnessPart> part = store_.partOf(track)) parts.push_back(*part);
    const std::optional<MeasuredLoudness> result = albumLoudness(parts);
    if (!result) failedAlbums_.insert(albumId);
    else store_.putAlbum(albumId, *result);
}

QCoro::Task<bool> LoudnessScan::measureOne(ks::Track track) {
    QPointer<LoudnessScan> self(this);
    std::optional<MeasuredLoudness> result;
    QString failure;
    try {
        const QUrl uri = service_.uriFor(track);
        const QString text = uri.isLocalFile() ? uri.toLocalFile() : uri.toString();
        result = co_await measure(text);
    } catch (...) {
        failure = ks::messageOf(std::current_exception());
        if (failure.isEmpty()) failure = QStringLiteral("failed");
    }
    if (!self) co_return false;
    if (result) {
        store_.put(track, *result);
        co_return true;
    }
    if (!failure.isEmpty()) ks::debugLog(QStringLiteral("loudness scan: ") + failure);
    // Also reached when the measurement gave none without throwing, as after a failed decode; no
    // message is logged then.
    failedTracks_.insert(LoudnessStore::keyOf(track));
    co_return false;
}

} // namespace app
