#pragma once

#include "app/playback/loudness_measure.h"
#include "app/playback/measured_loudness.h"
#include "app/state/insertion_map.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// The measured loudness of tracks and albums, kept in memory and, when it has a file, in
// "loudness.json" of the support folder. Results are written once, 2 s after the last of a burst.
// UI thread only.
class LoudnessStore {
public:
    static constexpr qint64 saveDelayMs = 2000;

    // Without a file the store keeps results in memory only and never saves.
    explicit LoudnessStore(std::optional<QString> file = std::nullopt, ks::Clock& clock = ks::Clock::system());
    ~LoudnessStore();
    LoudnessStore(const LoudnessStore&) = delete;
    LoudnessStore& operator=(const LoudnessStore&) = delete;

    // The track id, "|" and the duration in whole milliseconds: a changed file is measured again.
    static QString keyOf(const ks::Track& track);

    const std::optional<QString>& file() const { return file_; }

    // Reads the file; what cannot be read is left out, with a debug line.
    QCoro::Task<void> load();
    // Writes the file now (cancelling a pending save), on a thread of its own; a failure is a
    // debug line. The task may outlive the store.
    QCoro::Task<void> save();
    bool savePending() const { return timer_ && timer_->isActive(); }

    void put(const ks::Track& track, const MeasuredLoudness& result);
    void putAlbum(const QString& albumId, const MeasuredLoudness& result);
    bool has(const ks::Track& track) const { return tracks_.contains(keyOf(track)); }
    bool hasAlbum(const QString& albumId) const { return albums_.contains(albumId); }
    std::optional<MeasuredLoudness> trackResult(const ks::Track& track) const;
    std::optional<MeasuredLoudness> albumResult(const QString& albumId) const;

    // The track's share of its album: its tag gain or its measurement, weighted by its gated
    // blocks or its duration; none when neither gain nor measured loudness is known.
    std::optional<LoudnessPart> partOf(const ks::Track& track) const;
    // The track with measured gains and peaks laid in where its tags have none (target -18 LUFS).
    ks::Track fill(const ks::Track& track) const;

    // What the store shares with the threads that write its file.
    struct Writes;

private:
    void saveSoon();

    std::optional<QString> file_;
    ks::Clock& clock_;
    InsertionMap<QString, MeasuredLoudness> tracks_;
    InsertionMap<QString, MeasuredLoudness> albums_;
    std::unique_ptr<ks::ClockTimer> timer_;
    std::shared_ptr<Writes> writes_;
};

} // namespace app
