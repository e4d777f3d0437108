#pragma once

#include "aulo_mevik/aulo_mevik.h"
#include "aulo_mevik/output_report.h"
#include "ks_core/playback/media_player.h"

#include <QCoroTask>
#include <QPointer>
#include <QPromise>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace aulo {

class MpvInstance;

// What the waits on a player's libmpv list wake on: a list command has ended, or what was held
// meanwhile is done. Each wait holds it too, so that a wait whose player is deleted still wakes
// (Qt drops the wake-up of a wait whose object is gone).
class ListSteps final : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void stepped();
};

// One player of the bridge over its own libmpv instance. The whole queue is libmpv's playlist,
// so libmpv moves from entry to entry by itself, without a gap; the player turns libmpv's changes
// into playback and data events.
class MevikPlayer final : public ks::MediaPlayer {
    Q_OBJECT

public:
    explicit MevikPlayer(QString id);
    // Takes over an instance that makeInstance made.
    MevikPlayer(QString id, std::unique_ptr<MpvInstance> instance);
    ~MevikPlayer() override;

    QString id() const override { return id_; }

    QCoro::Task<std::optional<qint64>> load(QList<ks::AudioSource> sources, std::optional<int> initialIndex,
                                            std::optional<qint64> initialPositionUs) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> seek(qint64 positionUs, std::optional<int> index) override;
    QCoro::Task<void> insert(int index, QList<ks::AudioSource> sources) override;
    QCoro::Task<void> removeRange(int start, int end) override;
    QCoro::Task<void> move(int from, int to) override;
    QCoro::Task<void> setLoopMode(ks::LoopMode mode) override;
    QCoro::Task<void> setShuffleMode(ks::ShuffleMode mode) override;
    QCoro::Task<void> setSpeed(double speed) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> setPitch(double pitch) override;
    QCoro::Task<void> release() override;

    // Sends the command to the filters under the label. libmpv 0.35 cannot report whether they
    // took it: true means that the label is in the running chain (there is none before sound has
    // gone through it) and that a kind of filter under it has the command as an option that may
    // change while it runs, with a value that the option takes. False for anything else: no such
    // label, a command no filter there knows, a value that does not parse. See
    // AuloMevik::audioFilterCommand for reading a filter's state back.
    QCoro::Task<bool> audioFilterCommand(QString label, QString command, QString argument);
    QCoro::Task<QString> property(QString name);
    QCoro::Task<void> setProperty(QString name, QString value);
    // The queue entry at the current index; none outside the queue.
    std::optional<ks::AudioSource> currentMedia() const;
    QList<ks::AudioSource> entries() const;

    // Applies the bridge's exclusive-output flag to this player.
    QCoro::Task<void> exclusiveOutputChanged();

    bool playRequested() const { return playRequested_; }
    bool released() const { return released_; }
    ks::PlaybackEvent lastEvent() const { return event(); }

    // A libmpv instance set up for a player with these settings. Starting libmpv takes a while, and
    // this may run on any thread; the player that takes the instance listens to it from then on.
    static std::unique_ptr<MpvInstance> makeInstance(const AuloMevik::Settings& settings);

    // The form in which the bridge hands an address to libmpv (file: URLs become paths).
    static QString normalized(const QString& uri);

private:
    struct Held {
        bool held = false;
        bool eof = false;
        double start = 0;
    };

    void onProperty(quint64 id, const QVariant& value);
    void onFileStarted(qint64 entryId);
    void onFileLoaded(qint64 entryId);
    void onPlaybackRestart();
    void onFileEnded(int reason, qint64 entryId);
    void onIdle();
    void onLog(const QString& prefix, const QString& level, const QString& text);
    void onHook(quint64 id, quint64 hookId);

    // The inputs.
    void durationInput(std::optional<double> seconds);
    void positionInput(double seconds);
    void bufferingInput(bool buffering);
    void completedInput(bool completed);
    void errorInput(const QString& text);
    void playlistInput(int index);

    void emitPlayback();
    ks::PlaybackEvent event() const;
    void clearError();
    void updateDuration();
    void failLoad(const ks::PlayerError& error);
    void settleLoad();
    void playlistChanged();
    int mpvIndex() const;
    void setPaused(bool paused);
    void reopenCurrent();
    void applyWhitelist();
    void setRemoteWhitelist(bool remote);
    // libmpv's list becomes the entries. The entry it plays goes on when `currentAt` says where
    // that entry stands among them and it still is the one with `currentId`; with -1 nothing plays on.
    QCoro::Task<void> relist(int currentAt, qint64 currentId);
    // Near the end of an entry libmpv has already chosen the next one from the list as it was, so
    // an edit that meets that end can leave it with nothing to play. When play is asked, it goes on
    // with the entry after `playedAt`, where the entry that played stands in the edited list.
    void goOnAfter(int playedAt);
    // Appends the entries from `first` to before `last`, but the one at `skip`, to libmpv's list;
    // `fewOneByOne`: a few are sent one command each.
    QCoro::Task<void> appendEntries(qsizetype first, qsizetype last, qsizetype skip, bool fewOneByOne);

    // A list command can keep libmpv busy for a long time (it reads a list file of the whole
    // queue), so it is sent without waiting for it. Until it has ended, every other call to
    // libmpv would wait for it, and a call made meanwhile could overtake it. So an operation that
    // changes the list over several steps holds it (ListHold), and while it does nothing else goes
    // to libmpv: other operations wait in listIn first, and libmpv's events are held and handled
    // in their order once the holder has gone on with its own calls.
    struct ListHold {
        explicit ListHold(MevikPlayer* player);
        ~ListHold();
        ListHold(const ListHold&) = delete;
        ListHold& operator=(const ListHold&) = delete;
        QPointer<MevikPlayer> player_;
    };
    QCoro::Task<void> listCommand(QStringList arguments);
    // Waits until the list is in; false when the player was released or deleted meanwhile, and
    // then nothing of it may be touched.
    QCoro::Task<bool> listIn();
    // Waits, a list step at a time, while `waiting` holds; false when the list's time limit came first.
    QCoro::Task<bool> stepsWhile(std::function<bool()> waiting);
    bool listBusy() const { return listPending_ != 0 || listHeld_ > 0 || !heldEvents_.empty(); }
    void whenListIn(std::function<void()> handle);
    void onCommandReply(quint64 replyId, int error);
    void handleHeld();
    // Ends every wait on the list: the player is going.
    void endListWaits();
    void mpvSeek(qint64 positionUs);
    std::optional<double> mpvDuration() const;
    // Entries of the current load have ids from firstEntryId_ on: events of older ones are stale.
    bool ours(qint64 entryId) const { return entryId >= firstEntryId_; }
    // Notes the id libmpv gave the entry appended last.
    void noteAppended();
    qint64 entryIdAt(int index) const;
    void holdSeek(qint64 positionUs, qint64 entryId);
    void applyPendingSeek();
    QStringList headersOf(int index) const;
    void aimPrefetch();

    QCoro::Task<bool> liveSeek(qint64 targetUs);
    Held held(double seconds) const;
    // Counts a live seek that waits with a widened read-ahead. When the last of them ends, however
    // it ends, the read-ahead goes back to what it was before the first widened it; a released or
    // deleted player is left alone.
    class ReadAheadWidening {
    public:
        explicit ReadAheadWidening(MevikPlayer* player);
        ~ReadAheadWidening();
        ReadAheadWidening(const ReadAheadWidening&) = delete;
        ReadAheadWidening& operator=(const ReadAheadWidening&) = delete;
        void end();

    private:
        QPointer<MevikPlayer> player_;
        bool ended_ = false;
    };
    struct ReadAhead {
        QString demuxerSecs;
        QString cacheSecs;
    };

    QCoro::Task<void> exclusiveOptions(bool on);
    QCoro::Task<void> syncExclusive();
    QCoro::Task<void> outputChanged();
    void refreshOutput();

    QString id_;
    std::unique_ptr<MpvInstance> mpv_;
    ks::ProcessingState state_ = ks::ProcessingState::Idle;
    qint64 bufferedUs_ = 0;
    qint64 positionUs_ = 0;
    std::optional<qint64> durationUs_;
    bool playRequested_ = false;
    bool loaded_ = false;
    std::optional<int> errorCode_;
    std::optional<QString> errorMessage_;
    std::shared_ptr<QPromise<std::optional<qint64>>> loadCompletion_;
    int currentIndex_ = 0;
    std::optional<qint64> pendingSeekUs_;
    qint64 pendingSeekEntry_ = -1; // the entry the pending seek is for; -1 for whichever opens
    bool exclusiveApplied_ = false;
    bool exclusiveRefused_ = false;
    QString outputName_;
    bool released_ = false;
    int seekGeneration_ = 0;
    int liveSeeksWidening_ = 0;
    std::optional<ReadAhead> readAheadBeforeLiveSeeks_;

    // libmpv's list as this player knows it. It shares its items with the lists it was made from,
    // so it is read through const access.
    QList<ks::AudioSource> entries_;
    ks::LoopMode loopMode_ = ks::LoopMode::Off;
    bool shuffled_ = false;
    bool shuffling_ = false;
    bool mpvPaused_ = true;
    bool openFailed_ = false;
    qint64 knownEntryId_ = 0;  // the highest playlist entry id libmpv gave this player
    qint64 firstEntryId_ = 1;  // the first entry id of the current load
    qint64 currentFile_ = -1;  // the entry of the current load whose file is open or opening
    bool currentLoaded_ = false; // that entry's file is open
    bool fileLoaded_ = false;    // a file of the current load has opened
    bool nextHeadersSet_ = false; // the open file's options carry the next entry's headers
    bool stopped_ = false;
    bool remoteWhitelist_ = false;

    quint64 listPending_ = 0;   // the reply id of the list command libmpv is running; 0 for none
    quint64 lastReply_ = 0;
    int listHeld_ = 0;          // the operations holding the list
    std::deque<std::function<void()>> heldEvents_;
    std::shared_ptr<ListSteps> steps_ = std::make_shared<ListSteps>();
    int loadGeneration_ = 0;    // counts the loads, so that an overtaken one knows it
};

} // namespace aulo
