#pragma once

#include "app/cast/castable_player.h"
#include "app/playback/play_log.h"
#include "app/playback/loudness_settings.h"
#include "app/playback/loudness_store.h"
#include "app/playback/player_ports.h"
#include "app/playback/saved_volume.h"
#include "app/playback/queue_entry.h"
#include "app/playback/queue_player.h"
#include "app/playback/radio_mix.h"
#include "app/playback/saved_queue.h"
#include "app/playback/shuffle_order.h"
#include "app/state/settings_enums.h"
#include "app/state/turned_off.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/stream_codec.h"
#include "ks_core/models/stream_quality.h"
#include "ks_core/models/track.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace ks {
class MusicBackend;
}

namespace app {

class AppSettings;
class BookPlayer;
class CombinedBackend;

// The one object through which the application plays: it keeps the queue as the entries that ride
// along with the player's sources, starts contexts, edits the queue, moves through it, fades and
// shuffles. Every change a view may show ends in `changed`. UI thread only.
//
// The current entry is always read through the service (currentIndex, currentEntry), never from
// the player: while entries around the current one are removed, the player's own index can point
// at a neighbour for a moment.
class PlayerService : public QObject {
    Q_OBJECT

public:
    // Context entries endless play keeps ahead of the current one. A radio starts with one fewer:
    // its lead plays and the rest of its first batch lies ahead.
    static constexpr int endlessAhead = 25;

    // The music queue set aside while an audiobook plays.
    struct Parked {
        QList<QueueEntryPtr> entries;
        int index = 0;
        ks::Duration position{0};
        CombinedBackend* backend = nullptr;
    };

    // The player here (the local player over the installed bridge when none is given), which the
    // service wraps in its castable player, and the clock that times fades and waits.
    explicit PlayerService(std::unique_ptr<QueuePlayer> player = {}, ks::Clock& clock = ks::Clock::system(),
                           QObject* parent = nullptr);
    ~PlayerService() override;

    QueuePlayer& player() const { return *player_; }
    CastablePlayer& castable() const { return *player_; }

    // Hooks, set by start-up; the defaults apply until then.
    std::function<std::optional<ks::StreamQuality>(const ks::MusicBackend& source)> qualityFor;
    std::function<std::optional<ks::StreamCodec>()> codec;
    std::function<bool(const ks::Track& track, const QSet<QString>& picked)> leavesOut;
    std::function<bool(const ks::Track& track, const QSet<OffKey>& keys)> creditedTo;
    std::function<bool(const ks::Track& track)> isBook;
    std::function<QSet<QString>()> bookLibraries;
    std::function<PlayFrom()> tracksFrom;
    std::function<PlayFrom()> booksFrom;
    std::function<bool()> clearOnPlay;
    // Handed to every radio mix; without it radios skip similar artists.
    SimilarArtists similarArtists;

    // Binds the hooks that come from the settings: quality per source, the transcoding codec,
    // where tracks and books resume, clearing the queue on play and the audiobook libraries.
    // The settings must outlive the service.
    void useSettings(const AppSettings& settings);

    // The neighbours; each must outlive the service or be set back to none.
    // Until start-up binds the one over the preferences, the service logs into one of its own
    // that is kept in memory only.
    void setPlayLog(PlayLogPort* log) { playLog_ = log ? log : ownLog_.get(); }
    PlayLogPort* playLog() const { return playLog_; }
    void setTrackPlaces(TrackPlacesPort* places) { trackPlaces_ = places; }
    void setAudiobook(AudiobookPort* audiobook) { audiobook_ = audiobook; }
    // The audiobook player bound as the audiobook side, for the views that show the book; none
    // without one.
    BookPlayer* books() const;

    // The length of the play and pause fades; zero turns them off. Start-up sets 180 ms.
    void setPauseFade(std::chrono::milliseconds length) { pauseFade_ = length; }
    std::chrono::milliseconds pauseFade() const { return pauseFade_; }
    double fadeGain() const { return fadeGain_; }
    void seedRandom(quint64 seed) { random_->seed(seed); }

    // The views of the queue.
    QList<QueueEntryPtr> loaded() const;
    QList<QueueEntryPtr> entries() const;
    std::optional<int> currentIndex() const;
    QueueEntryPtr currentEntry() const;
    std::optional<ks::Track> current() const;
    QueueEntryPtr nextEntry() const;
    QList<QueueEntryPtr> upcoming() const;
    QList<QueueEntryPtr> later() const;   // the upcoming context entries
    QList<QueueEntryPtr> nextUp() const;  // the upcoming explicit entries, but not one being jumped to
    QueueEntryPtr queueEntry() const;     // the entry at currentIndex in entries
    bool hasQueue() const;
    bool playing() const;
    ks::Duration positionNow() const;
    std::optional<ks::Duration> duration() const; // the library's length while a transcode plays
    // The speaker's volume while one plays, else the local one.
    double volume() const { return casting() ? castVolume_ : volume_; }
    double unmutedLevel() const { return unmuted_; }
    // The one label all labelled entries share, or none.
    std::optional<QString> soleSource() const;
    QString contextLabel() const;
    // The id of that same context, when it was started with one.
    std::optional<QString> contextId() const;
    // Whether a new context goes on top of the queue instead of replacing it.
    bool keepsQueue() const;
    // The owning source's transcode description for the current entry and its bit rate, or none.
    std::optional<std::pair<ks::StreamCodec, int>> currentTranscode() const;

    RepeatMode repeat() const { return repeat_; }
    bool shuffled() const { return shuffle_; }
    bool endless() const { return endless_; }
    ks::LibraryFilter endlessLibraries() const { return endlessLibraries_; }
    QList<ks::Track> contextTracks() const { return contextTracks_; }
    CombinedBackend* backend() const { return backend_; }
    quint64 generation() const { return generation_; }
    std::optional<Parked>& parked() { return parked_; }
    const std::optional<Parked>& parked() const { return parked_; }
    // Whether the player's index is read through a held entry now.
    bool holding() const { return heldId_.has_value(); }
    // Set by the playback failures when they stop the player to hold the queue at a failing
    // entry; a load cut short by that counts as loaded.
    void holdTookOver() { held_ = true; }
    // Stops the player and rests it at the position in the loaded entry of that id, without
    // opening it (it opens on the next play or seek); false when the entry is no longer loaded
    // (the player is stopped then). Used by the playback failures.
    QCoro::Task<bool> holdAt(QueueEntryPtr entry, ks::Duration position);
    // The entry's stream address from the queue's library, or none without one or without a
    // source that owns the track.
    std::optional<QUrl> streamUriOf(const QueueEntryPtr& entry) const;

    // Playing a context and editing the queue.
    // `contextId` names what the context was started from (see QueueEntry::fromId).
    QCoro::Task<void> playContext(CombinedBackend* backend, QList<ks::Track> tracks, QString label, QSet<QString> picked,
                                  std::optional<bool> shuffled = std::nullopt, std::optional<int> startAt = std::nullopt,
                                  std::optional<QString> thumb = std::nullopt,
                                  std::optional<QString> contextId = std::nullopt);
    // A row picked in a list (a double click, Enter): the list plays from that row, unshuffled,
    // in place of the queue or on top of a kept one.
    QCoro::Task<void> playPicked(CombinedBackend* backend, QList<ks::Track> tracks, QString label, int index,
                                 QSet<QString> picked = {}, std::optional<QString> thumb = std::nullopt,
                                 std::optional<QString> contextId = std::nullopt);
    QCoro::Task<void> playNow(CombinedBackend* backend, ks::Track track, std::optional<QString> from = std::nullopt,
                              std::optional<QString> fromThumb = std::nullopt,
                              std::optional<QString> fromId = std::nullopt);
    QCoro::Task<void> playNext(CombinedBackend* backend, QList<ks::Track> tracks, QSet<QString> picked);
    QCoro::Task<void> addToQueue(CombinedBackend* backend, QList<ks::Track> tracks, QSet<QString> picked);
    QCoro::Task<void> playEverything(CombinedBackend* backend, ks::LibraryFilter libraries);
    // Starts a radio from the seed over the libraries (none: all): 25 tracks, led by `track` when
    // given (or else by the mix's opener), continuing the current entry when it plays that track,
    // on top of the queue when the queue is kept, else in place of it. True when a radio started
    // or a later start overtook this one; false when nothing could be played.
    QCoro::Task<bool> playRadio(CombinedBackend* backend, ks::RadioSeed seed, std::optional<ks::Track> track = std::nullopt,
                                std::optional<QString> label = std::nullopt, ks::LibraryFilter libraries = std::nullopt);
    QCoro::Task<void> openFiles(CombinedBackend* backend, QList<ks::Track> tracks);
    QCoro::Task<void> keepToLibraries(ks::LibraryFilter libraries);
    QCoro::Task<void> clearUpcoming();
    QCoro::Task<void> remove(qint64 entryId);
    QCoro::Task<void> skipTo(qint64 entryId);
    QCoro::Task<void> moveUpcoming(int from, int to);
    QCoro::Task<void> playNextEntry(QueueEntryPtr entry);

    // Puts a stored queue back without playing it: paused at the stored entry and place, or set
    // aside as the parked queue while an audiobook plays. An empty queue changes nothing.
    QCoro::Task<void> restore(CombinedBackend* library, SavedQueue saved);
    // Whether the place just loaded came from the stored queue (its track's own place is not
    // applied then).
    bool restoredAt() const { return restoredAt_; }
    // What the stored queue keeps: the parked place while an audiobook plays, else the player's.
    ks::Duration queuePosition() const;
    // The thumbnail of the context that contextLabel names.
    std::optional<QString> contextThumb() const;
    bool audiobookLoaded() const { return bookLoaded(); }
    // The radio that feeds endless play, or none.
    std::shared_ptr<const RadioMix> radio() const { return radio_; }
    // Whether an endless top-up runs now.
    bool toppingUp() const { return toppingUp_; }
    // The cached play length of the whole library for endless play, or none.
    std::optional<ks::Duration> horizon() const { return horizon_; }

    // Queue edits from outside a play action.
    QCoro::Task<void> removeTurnedOff(QSet<OffKey> keys);
    QCoro::Task<void> refreshTracks(std::optional<QSet<QString>> ids);
    QCoro::Task<void> clearQueue();

    // Transport.
    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> toggle();
    QCoro::Task<void> playOrResume(CombinedBackend* backend, ks::LibraryFilter libraries);
    QCoro::Task<void> playPause(CombinedBackend* backend, std::function<ks::LibraryFilter()> libraries);
    QCoro::Task<void> skipBy(ks::Duration delta);
    QCoro::Task<void> previous();
    QCoro::Task<void> next();
    QCoro::Task<void> fadeOutAndStop();
    // The audiobook's speed, from 0.5 to 3.0; tracks always play at speed 1, so without an
    // audiobook nothing happens.
    QCoro::Task<void> setSpeed(double speed);
    QCoro::Task<void> seek(ks::Duration position);

    // Shuffle and repeat.
    QCoro::Task<void> setShuffle(bool on);
    QCoro::Task<void> cycleRepeat();

    // Stops the player while `action` writes the file at `path`, when the current or next entry
    // plays it; false when no queued entry there plays it.
    QCoro::Task<bool> letGo(QString path, std::function<QCoro::Task<void>()> action);
    // The codec the decoder reports for the current entry, or none.
    QCoro::Task<std::optional<QString>> decodedCodec();

    // Waits until a hold around the current entry has ended, at most 1 s.
    QCoro::Task<void> heldMoved();
    // Removes the entries at the ascending positions while the current entry stays current.
    QCoro::Task<void> removeAround(QList<int> positions);

    // The stream address of a new entry for the track.
    QUrl uriFor(const ks::Track& track) const;
    // Whether a second reader of the current entry's sound (the equalizer scan, the meters) may
    // open it now: a local file at once, a stream only after the player has opened it. A server
    // may refuse one of two requests for a track that arrive together (one counts the play, the
    // other then fails), and the player's own must not be the one it refuses. True as well when
    // the address cannot be made, so that the reader meets and reports that error itself.
    bool readableNow(const ks::Track& track) const;
    // When the track was last played, by the play log or the track itself.
    std::optional<ks::TimePoint> lastPlayed(const ks::Track& track) const;

    // Casting: hands the queue to the speaker that `connect` makes, and back.
    QCoro::Task<void> castTo(CastConnect connect);
    QCoro::Task<void> stopCasting(bool ended = false, bool resume = true);
    // Reads the speaker's volume into the cast volume; the casting controller calls it once a
    // speaker plays.
    QCoro::Task<void> refreshCastVolume();
    bool casting() const { return player_->casting(); }
    bool castConnecting() const { return player_->castConnecting(); }
    double castVolume() const { return castVolume_; }
    double castUnmuted() const { return castUnmuted_; }
    // The speaker's item for a source of the queue, or none.
    std::optional<CastItem> castItem(const ks::AudioSource& source) const;
    // Volume and levelling. The volume sent to the player is engineVolume(applied level, volume)
    // times the sleep fade and the pause fade.
    struct AlbumProgress {
        QString albumId;
        int done = 0;
        int total = 0;
        friend bool operator==(const AlbumProgress&, const AlbumProgress&) = default;
    };
    // Values under 0.005 count as 0; the volume is saved 600 ms after the last change. While a
    // speaker plays, the volume and mute go to the speaker in whole percent instead.
    QCoro::Task<void> setVolume(double volume);
    QCoro::Task<void> toggleMute();
    // Binds the saved volume at start-up; it must outlive the service.
    void keepVolumeIn(SavedVolume* saved);
    QCoro::Task<void> flushVolume();
    LoudnessSettings loudness() const { return loudness_; }
    // Equal settings change nothing; others apply with a glide.
    void setLoudness(LoudnessSettings settings);
    // The store of measured loudness (the start-up one is bound by the loudness scan; until then
    // one without a file). It must outlive the service.
    LoudnessStore& loudnessStore() const { return *loudnessStore_; }
    void setLoudnessStore(LoudnessStore* store);
    // The track with the measured gains laid in where its tags have none.
    ks::Track levelTrack(const ks::Track& track) const;
    std::optional<double> currentLevelDb() const;
    std::optional<double> currentGainDb() const;
    double levelDb() const { return levelDb_; }     // the level now applied (moves in a glide)
    double glideTarget() const { return glideTo_; }
    bool gliding() const { return glideTimer_ && glideTimer_->isActive(); }
    QueueEntryPtr levelled() const { return levelled_; }
    // What the loudness scan measures now: a track id and, for an album, its progress.
    void setLoudnessMeasuring(std::optional<QString> trackId, std::optional<AlbumProgress> album = std::nullopt);
    void setMeasuringProgress(QString trackId, AlbumProgress album); // without re-applying the volume
    std::optional<QString> measuringId() const { return measuringId_; }
    std::optional<AlbumProgress> albumProgress() const { return albumProgress_; }

    // Ends the player; nothing is told afterwards.
    QCoro::Task<void> dispose();

Q_SIGNALS:
    void changed();
    void heldSettled();
    // A reorder of the queue by setShuffle has ended: the next one may start.
    void shuffleEnded();

private:
    // The audiobook side parks the queue, loads books and fades for the sleep timer.
    friend class BookPlayer;

    // Entries and sources.
    QueueEntryPtr makeEntry(const ks::Track& track, bool isExplicit, std::optional<QString> from,
                            std::optional<QString> fromThumb, CombinedBackend* via = nullptr) const;
    ks::StreamQuality qualityOf(CombinedBackend* backend, const ks::Track& track) const;
    ks::AudioSource sourceOf(const QueueEntryPtr& entry) const;
    // In time slices, so that a long queue does not hold the UI thread.
    QCoro::Task<QList<ks::AudioSource>> sourcesOf(QList<QueueEntryPtr> entries) const;
    QCoro::Task<QList<QueueEntryPtr>> contextEntries(QList<ks::Track> tracks, QString label,
                                                     std::optional<QString> thumb,
                                                     std::optional<QString> contextId = std::nullopt) const;
    static QueueEntryPtr entryOf(const ks::AudioSource& source);
    std::optional<int> at() const;
    bool bookLoaded() const { return audiobook_ && audiobook_->loaded(); }
    bool bookLoading() const { return audiobook_ && audiobook_->loading(); }
    bool completed() const { return player_->processingState() == ks::ProcessingState::Completed; }
    bool transcoded(const ks::Track& track) const;

    // Handlers of the player's streams.
    void onSequenceState();
    QCoro::Task<void> onIndexChanged(std::optional<int> index);
    void onPlaybackEvent(const ks::PlaybackEvent& event);
    void onCastChange();
    QList<int> goneAround(int index) const;
    void resumeTrack(const QueueEntryPtr& entry);
    void leaveHeard();
    void keepHeard();
    void notePlaying();
    QCoro::Task<void> fillFormat(QueueEntryPtr entry);
    QCoro::Task<void> levelTo(QueueEntryPtr entry, bool skipped);
    QCoro::Task<void> topUp();
    QCoro::Task<void> topUpBy(int wanted);
    void detach(QCoro::Task<void> task, const char* what);

    // Queue steps.
    // A load for a start of that generation loads nothing once a later start has come in.
    QCoro::Task<bool> load(QList<QueueEntryPtr> entries, int index, std::optional<qint64> positionUs = std::nullopt,
                           std::optional<quint64> generation = std::nullopt);
    QCoro::Task<bool> backToQueue();
    CombinedBackend* queueFrom(CombinedBackend* backend);
    QCoro::Task<std::pair<QList<ks::Track>, std::optional<int>>> withoutOff(QList<ks::Track> tracks, QSet<QString> picked,
                                                                            std::optional<int> keep) const;
    // The track at a position of a list that stays as it is while a task reads it.
    using TrackAt = std::function<const ks::Track&(qsizetype)>;
    // The shuffled order of the `count` tracks as their positions; long lists are ordered on a
    // worker.
    QCoro::Task<QList<qsizetype>> shuffledPositions(qsizetype count, TrackAt trackAt, const ks::Track* after);
    // The tracks' positions in the order of the context they came from (those not in it last,
    // each in the order given); long lists are ordered on a worker.
    QCoro::Task<QList<qsizetype>> contextPositions(qsizetype count, TrackAt trackAt) const;
    // The tracks shuffled, or with the one at `lead` first and the others shuffled after it.
    QCoro::Task<QList<ks::Track>> shuffledTracks(QList<ks::Track> tracks, std::optional<qsizetype> lead);
    QCoro::Task<void> insert(int index, QList<QueueEntryPtr> entries);
    QCoro::Task<void> playOnTop(QList<ks::Track> tracks, QString label, QList<ks::Track> context,
                                std::optional<QString> thumb, std::optional<QString> contextId = std::nullopt);
    QCoro::Task<void> addTracks(CombinedBackend* backend, QList<ks::Track> tracks, QSet<QString> picked, bool next);
    QCoro::Task<void> replaceFrom(int index, QList<QueueEntryPtr> entries);
    QCoro::Task<void> replaceSourcesFrom(int index, QList<ks::AudioSource> sources);
    // Puts the upcoming context entries in the order of their ids, as the queue stands once the
    // order has been worked out.
    QCoro::Task<void> reorderUpcoming(QList<qint64> ordered);
    // Lets go of the service's own shares of the player's list (the views read last), so that a
    // long edit can change that list in place instead of copying every source first.
    void releaseSequence();
    QCoro::Task<QHash<QString, ks::Track>> readAgain(CombinedBackend* backend, QList<QueueEntryPtr> entries,
                                                     std::optional<QSet<QString>> ids);
    bool hit(const ks::Track& track, const QSet<OffKey>& keys) const;

    // Endless play and radios.
    // The libraries without the audiobook libraries (none: all, when there are no such).
    ks::LibraryFilter musicOf(CombinedBackend* backend, const ks::LibraryFilter& libraries) const;
    static bool none(const ks::LibraryFilter& libraries) { return libraries && libraries->isEmpty(); }
    QList<ks::Track> playable(QList<ks::Track> tracks) const;
    // 200 random playable tracks of the music libraries, and the whole library's play length.
    QCoro::Task<std::pair<QList<ks::Track>, ks::Duration>> endlessPool(CombinedBackend* backend,
                                                                       ks::LibraryFilter libraries);
    static ks::Duration radioHorizon(const RadioMix& radio);
    QList<ks::Track> picksOf(const QList<ks::Track>& pool, int count, ks::Duration horizon,
                             const QList<ks::Track>& before) const;

    // Transport steps.
    QCoro::Task<bool> fadePause(double target);
    QCoro::Task<void> fadeBackIn();
    QCoro::Task<void> sendVolume();
    QCoro::Task<void> applyVolume(bool glide = true);
    void glideTo(bool glide, double db);
    void glideTick();
    QCoro::Task<void> switchLevel(QueueEntryPtr entry);
    bool levelledNearEnd() const;
    void levelledAt(const QueueEntryPtr& entry, ks::Duration position, std::optional<ks::Duration> duration);
    void cancelLevelling();
    QCoro::Task<void> saveVolume();
    QCoro::Task<void> skipToIndex(int index, bool forward);

    ks::Clock& clock_;
    std::unique_ptr<CastablePlayer> player_;
    std::shared_ptr<ShuffleRandom> random_;
    std::unique_ptr<PlayLog> ownLog_ = std::make_unique<PlayLog>();
    PlayLogPort* playLog_ = ownLog_.get();
    TrackPlacesPort* trackPlaces_ = nullptr;
    AudiobookPort* audiobook_ = nullptr;

    std::optional<QString> lastLogged_;
    CombinedBackend* backend_ = nullptr;
    QList<ks::Track> contextTracks_;
    bool shuffle_ = false;
    // Counts the calls of setShuffle, so that a later one wins; true while one reorders the queue.
    quint64 shuffleGeneration_ = 0;
    bool shuffling_ = false;
    RepeatMode repeat_ = RepeatMode::off;
    bool endless_ = false;
    ks::LibraryFilter endlessLibraries_;
    std::shared_ptr<RadioMix> radio_;
    std::optional<ks::Duration> horizon_;
    bool toppingUp_ = false;
    bool radioStarting_ = false;
    quint64 generation_ = 0;
    std::optional<Parked> parked_;

    bool editing_ = false;
    std::optional<qint64> heldId_;
    std::optional<int> heldIndex_;
    bool rebuilding_ = false;
    std::optional<qint64> jumpingTo_;
    QueueEntryPtr heard_;
    ks::Duration heardAt_{0};
    std::optional<std::pair<ks::Duration, qint64>> resumeAt_;
    bool placeGiven_ = false;
    QSet<qint64> dropOnLeave_;
    QSet<QString> formatAsked_;
    bool held_ = false;
    QList<ks::AudioSource> lastSequence_;
    // The entries of the player's list as loaded() read them last, and that list.
    mutable QList<ks::AudioSource> loadedFrom_;
    mutable QList<QueueEntryPtr> loadedEntries_;
    std::optional<int> lastIndex_;
    std::optional<qint64> lastEntryId_;
    bool seenSequence_ = false;
    bool restoredAt_ = false;

    std::chrono::milliseconds pauseFade_{0};
    double fadeGain_ = 1.0;
    quint64 fadeGeneration_ = 0;
    double volume_ = 1.0;
    double unmuted_ = 1.0;
    double sleepFade_ = 1.0;
    double castVolume_ = 0.0;
    double castUnmuted_ = 0.25;
    SavedVolume ownSaved_;
    SavedVolume* saved_ = &ownSaved_;
    std::unique_ptr<ks::ClockTimer> saveTimer_;

    LoudnessSettings loudness_;
    LoudnessStore ownStore_;
    LoudnessStore* loudnessStore_ = &ownStore_;
    double levelDb_ = 0.0;
    double glideFrom_ = 0.0;
    double glideTo_ = 0.0;
    int glideStep_ = 0;
    std::unique_ptr<ks::ClockTimer> glideTimer_;
    QueueEntryPtr levelled_;
    ks::Duration levelledPosition_{0};
    std::optional<ks::Duration> levelledDuration_;
    std::unique_ptr<ks::ClockTimer> delayedLevel_;
    std::optional<qint64> delayedLevelId_;
    std::optional<QString> measuringId_;
    std::optional<AlbumProgress> albumProgress_;
};

} // namespace app
