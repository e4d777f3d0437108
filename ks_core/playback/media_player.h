#pragma once

#include "ks_core/base/error.h"

#include <QCoroTask>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace ks {

// What a player is doing with its queue.
enum class ProcessingState { Idle, Loading, Buffering, Ready, Completed };
QString toString(ProcessingState state); // "idle", "loading", "buffering", "ready", "completed"

enum class LoopMode { Off, One, All };
QString toString(LoopMode mode); // "off", "one", "all"

enum class ShuffleMode { None, All };
QString toString(ShuffleMode mode); // "none", "all"

// One entry of a player's queue: an address to stream from (with the HTTP headers it needs) or a
// local file, or a kind of source that is not an address.
struct AudioSource {
    enum class Kind { Progressive, Hls, Dash, Silence };

    Kind kind = Kind::Progressive;
    QString uri; // an http(s) address, a file: URL or an absolute local path
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 silenceUs = 0; // the length of a silence source
    QVariant tag;         // what the owner of the queue keeps with the entry

    bool isUri() const { return kind != Kind::Silence; }

    // An address source of the kind its address names: ".mpd" DASH, ".m3u8" HLS, else progressive.
    static AudioSource fromUri(const QString& uri, QList<QPair<QByteArray, QByteArray>> headers = {},
                               QVariant tag = {});
};
QString toString(AudioSource::Kind kind); // "Progressive", "HLS", "DASH", "Silence"

// A change of a player's playback, sent whole each time. Times are microseconds.
struct PlaybackEvent {
    ProcessingState state = ProcessingState::Idle;
    qint64 updateTimeMs = 0; // wall-clock time when the event was made
    qint64 positionUs = 0;
    qint64 bufferedPositionUs = 0;
    std::optional<qint64> durationUs;
    int currentIndex = 0;
    std::optional<int> errorCode;
    std::optional<QString> errorMessage;
};

// A change of one of a player's levels or modes; exactly one member is set.
struct PlayerDataEvent {
    std::optional<double> volume; // 0.0 to 2.0
    std::optional<double> speed;
    std::optional<double> pitch;
    std::optional<LoopMode> loopMode;
    std::optional<ShuffleMode> shuffleMode;
};

// A failure reported by a player, with a code beside the sentence ("1": nothing could be opened,
// "error": a registry mistake, "abort": cut short by another load, a stop or a release).
class PlayerError : public Error {
public:
    PlayerError(QString code, const QString& sentence) : Error(sentence), code_(std::move(code)) {}
    QString code() const { return code_; }

private:
    QString code_;
};

// An argument a player cannot take (a speed not above 0, a pitch change).
class InvalidArgumentError : public Error {
public:
    using Error::Error;
};

// One player of the media-player interface: a queue of sources played in order, with its
// playback and level events. Every operation completes when the player has taken the request.
// Asynchronous operations take their arguments by value.
class MediaPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString id() const = 0;

    // Replaces the queue; completes with the duration of the first entry played (absent when
    // unknown) once it is ready, or fails with a PlayerError when nothing could be opened.
    virtual QCoro::Task<std::optional<qint64>> load(QList<AudioSource> sources, std::optional<int> initialIndex,
                                                    std::optional<qint64> initialPositionUs) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    // Lets go of the open file and keeps the queue; play or a seek opens the current entry again.
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> seek(qint64 positionUs, std::optional<int> index) = 0;

    virtual QCoro::Task<void> insert(int index, QList<AudioSource> sources) = 0;
    virtual QCoro::Task<void> removeRange(int start, int end) = 0; // entries start .. end - 1
    virtual QCoro::Task<void> move(int from, int to) = 0;

    virtual QCoro::Task<void> setLoopMode(LoopMode mode) = 0;
    virtual QCoro::Task<void> setShuffleMode(ShuffleMode mode) = 0;
    virtual QCoro::Task<void> setSpeed(double speed) = 0;
    virtual QCoro::Task<void> setVolume(double volume) = 0; // 0.0 to 2.0; 1.0 is unchanged
    virtual QCoro::Task<void> setPitch(double pitch) = 0;

    // Frees what the player holds; it reports nothing afterwards.
    virtual QCoro::Task<void> release() = 0;

Q_SIGNALS:
    void playbackEvent(const ks::PlaybackEvent& event);
    void dataEvent(const ks::PlayerDataEvent& event);
};

// What makes and disposes of players; one is installed for the process.
class MediaPlayerImplementation {
public:
    virtual ~MediaPlayerImplementation() = default;

    // A player for a new id; fails with a PlayerError (code "error") when the id is taken.
    virtual QCoro::Task<MediaPlayer*> init(QString id) = 0;
    virtual QCoro::Task<void> disposePlayer(QString id) = 0;
    virtual QCoro::Task<void> disposeAllPlayers() = 0;

    // The implementation in use, or none before start-up installs one.
    static MediaPlayerImplementation* installed();
    static void install(MediaPlayerImplementation* implementation);
};

} // namespace ks
