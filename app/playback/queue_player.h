#pragma once

#include "ks_core/playback/media_player.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

namespace app {

// The player that the player service drives: a queue of sources with a current index, played
// here or (once casting is built) on a speaker. The service keeps nothing of the queue itself;
// the sources' tags are its entries.
//
// Every change is told by a signal that may fire while an operation is still awaited:
// sequenceStateChanged for the list of sources or the current index, playerStateChanged for the
// playing flag or the processing state, playbackEventOccurred for every playback event of the
// player on this machine, and castChanged when a speaker session comes or goes.
class QueuePlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<ks::AudioSource> sequence() const = 0;
    virtual std::optional<int> currentIndex() const = 0; // none when the sequence is empty
    // The entry after the current one under the loop mode: the current one with loop one,
    // wrapping with loop all, none past the end otherwise. Likewise backwards.
    virtual std::optional<int> nextIndex() const = 0;
    virtual std::optional<int> previousIndex() const = 0;
    bool hasPrevious() const { return previousIndex().has_value(); }
    bool hasNext() const { return nextIndex().has_value(); }

    virtual ks::ProcessingState processingState() const = 0;
    virtual bool playing() const = 0; // play is requested
    virtual qint64 positionUs() const = 0;
    virtual std::optional<qint64> durationUs() const = 0;
    virtual double volume() const = 0;
    // The playback speed last set; 1.0 until then.
    virtual double speed() const { return 1.0; }
    virtual bool casting() const = 0;

    // Replaces the queue. Fails with a ks::PlayerError: code "1" when nothing could be opened,
    // "abort" when a later load or a stop cut it short.
    virtual QCoro::Task<void> setAudioSources(QList<ks::AudioSource> sources, int index,
                                              std::optional<qint64> positionUs) = 0;
    virtual QCoro::Task<void> insertAudioSources(int index, QList<ks::AudioSource> sources) = 0;
    virtual QCoro::Task<void> removeAudioSourceAt(int index) = 0;
    virtual QCoro::Task<void> removeAudioSourceRange(int start, int end) = 0; // start .. end - 1
    virtual QCoro::Task<void> moveAudioSource(int from, int to) = 0;
    virtual QCoro::Task<void> clearAudioSources() = 0;
    // Waits until no list edit runs (at most a minute): the list then reads as the edits left it.
    virtual QCoro::Task<void> editsEnded();

    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    // Lets go of the open file; the queue stays.
    virtual QCoro::Task<void> stop() = 0;
    // Stops and rests at the entry and place without opening the entry: it opens on the next
    // play or seek. Here by a stop and a seek, which opens it at once.
    virtual QCoro::Task<void> cue(int index, qint64 positionUs);
    virtual QCoro::Task<void> seek(qint64 positionUs, std::optional<int> index = std::nullopt) = 0;
    QCoro::Task<void> seekToNext();
    QCoro::Task<void> seekToPrevious();

    virtual QCoro::Task<void> setLoopMode(ks::LoopMode mode) = 0;
    virtual QCoro::Task<void> setVolume(double volume) = 0;
    virtual QCoro::Task<void> setSpeed(double speed) = 0;

    // The libmpv player behind the local queue, or none (for the bridge's property reads).
    virtual ks::MediaPlayer* mediaPlayer() const = 0;

Q_SIGNALS:
    void sequenceStateChanged();
    void playerStateChanged();
    void playbackEventOccurred(const ks::PlaybackEvent& event);
    void positionChanged(qint64 positionUs);
    void castChanged();
};

} // namespace app
