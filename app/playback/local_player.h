#pragma once

#include "app/playback/queue_player.h"

#include <QPointer>
#include <QSet>
#include <QString>

namespace app {

// The queue played on this machine: one player of the installed media-player implementation
// (the libmpv bridge), made when first needed. It keeps the list of sources with their tags and
// follows the player's events for the current index, the processing state and the position.
class LocalPlayer final : public QueuePlayer {
    Q_OBJECT

public:
    explicit LocalPlayer(QString id, QObject* parent = nullptr);
    ~LocalPlayer() override;

    QList<ks::AudioSource> sequence() const override { return sequence_; }
    std::optional<int> currentIndex() const override;
    std::optional<int> nextIndex() const override;
    std::optional<int> previousIndex() const override;
    ks::ProcessingState processingState() const override { return state_; }
    bool playing() const override { return playing_; }
    qint64 positionUs() const override { return positionUs_; }
    std::optional<qint64> durationUs() const override { return durationUs_; }
    double volume() const override { return volume_; }
    double speed() const override { return speed_; }
    bool casting() const override { return false; }

    QCoro::Task<void> setAudioSources(QList<ks::AudioSource> sources, int index,
                                      std::optional<qint64> positionUs) override;
    QCoro::Task<void> insertAudioSources(int index, QList<ks::AudioSource> sources) override;
    QCoro::Task<void> removeAudioSourceAt(int index) override;
    QCoro::Task<void> removeAudioSourceRange(int start, int end) override;
    QCoro::Task<void> moveAudioSource(int from, int to) override;
    QCoro::Task<void> clearAudioSources() override;
    QCoro::Task<void> editsEnded() override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> cue(int index, qint64 positionUs) override;
    QCoro::Task<void> seek(qint64 positionUs, std::optional<int> index = std::nullopt) override;
    QCoro::Task<void> setLoopMode(ks::LoopMode mode) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> setSpeed(double speed) override;

    ks::MediaPlayer* mediaPlayer() const override { return media_; }
    ks::LoopMode loopMode() const { return loop_; }

    // Gives the media player back to its implementation; a player that goes without this gives
    // it back as it goes, so that none outlives the queue that made it.
    QCoro::Task<void> dispose();

Q_SIGNALS:
    // A list edit has ended: the next one in line may start.
    void editTurnEnded();

private:
    class EditTurn;


    QCoro::Task<ks::MediaPlayer*> media();
    // Stops listening to the media player and forgets it: its id, or none without one.
    std::optional<QString> letGoOfMedia();
    void onPlaybackEvent(const ks::PlaybackEvent& event);
    void setPlaying(bool playing);
    void setIndex(int index);
    QCoro::Task<void> jump(ks::MediaPlayer* player, qint64 positionUs, std::optional<int> index);

    QString id_;
    QPointer<ks::MediaPlayer> media_;
    bool making_ = false;
    // Stopped at an entry and place of the queue that opens on the next play or seek.
    bool cued_ = false;
    // While a list edit is awaited, the player's index follows the old list: the edit moves the
    // index itself once it is done.
    int editing_ = 0;
    int mediaIndex_ = 0; // the index the media player last told
    // The media player's index that a jump to another entry left. The media player goes on
    // telling it until it has opened the entry asked for; those reports must not pull the index
    // back, which the owner would take for two changes of track.
    std::optional<int> left_;
    // List edits take turns in the order they were asked for, so that each reads the list as the
    // edits before it left it and the media player gets them in that order too.
    quint64 turnsGiven_ = 0;
    quint64 turnsEnded_ = 0;
    QSet<quint64> turnsGivenUp_;
    // Counts the lists set or cleared whole: an edit that awaited the media player while its list
    // was replaced leaves the new one as it is.
    quint64 listGeneration_ = 0;
    QList<ks::AudioSource> sequence_;
    int index_ = 0;
    ks::ProcessingState state_ = ks::ProcessingState::Idle;
    bool playing_ = false;
    qint64 positionUs_ = 0;
    std::optional<qint64> durationUs_;
    double volume_ = 1.0;
    double speed_ = 1.0;
    ks::LoopMode loop_ = ks::LoopMode::Off;
};

} // namespace app
