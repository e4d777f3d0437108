#pragma once

#include "app/playback/measured_loudness.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace app {

class LoudnessStore;
class PlayerService;

// Measures, in the background and one at a time, the loudness of what the player is about to
// play and has no gain for: the current track first, then the upcoming ones, and whole albums
// when levelling works by album. Each run ends with a notification of the service, which starts
// the next step. UI thread only; the measurement itself runs on a worker.
class LoudnessScan final : public QObject {
    Q_OBJECT

public:
    using Measure = std::function<QCoro::Task<std::optional<MeasuredLoudness>>(QString uri)>;

    // Both must outlive the scan.
    LoudnessScan(PlayerService& service, LoudnessStore& store, QObject* parent = nullptr);

    // Hands the store to the service and follows the service's changes.
    void attach();

    // Decodes the track privately and measures it; none when the decode fails or `stopper` goes
    // first, which stops the decode. Throws when the measurement fails.
    static QCoro::Task<std::optional<MeasuredLoudness>> measureTrack(QString uri, QObject* stopper = nullptr);

    // The measurement (measureTrack stopped by the scan's end unless a test sets another).
    Measure measure;

    bool busy() const { return busy_; }
    const QSet<QString>& failedTracks() const { return failedTracks_; }
    const QSet<QString>& failedAlbums() const { return failedAlbums_; }

private:
    struct AlbumWork {
        QString albumId;
    };
    using Work = std::variant<std::monostate, ks::Track, AlbumWork>;

    void changed();
    Work next() const;
    bool wanted(const ks::Track& track) const;
    std::optional<QString> albumWanted(const ks::Track& track) const;
    QCoro::Task<void> run(ks::Track track);
    QCoro::Task<void> runAlbum(QString albumId);
    QCoro::Task<void> album(QString albumId);
    QCoro::Task<bool> measureOne(ks::Track track);

    PlayerService& service_;
    LoudnessStore& store_;
    QSet<QString> failedTracks_;
    QSet<QString> failedAlbums_;
    bool busy_ = false;
};

} // namespace app
