/*
 * Plays a queue through one media player while keeping its own copy of the list, index and
 * position. Calls go through media(), which makes the player on first need, and the player's
 * reports come back through onPlaybackEvent(), which decides how much of them to believe.
 * Inserting, removing and moving entries take numbered turns, change the media player first and
 * sequence_ afterwards. Since the queue can be changed or destroyed during any wait, the edits
 * look again at a QPointer to it and at listGeneration_ before they touch the list.
 */
#include "app/playback/local_player.h"

#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/list_edits.h"
#include "ks_core/base/signal_wait.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace app {

namespace {

// Where the entry at `index` stands once the entry at `from` moved to `to`.
int movedIndex(int index, int from, int to) {
    // Moving 1 to 3 sends 1 to 3, 2 to 1 and 3 to 2. Moving 3 to 1 sends 3 to 1, 1 to 2 and 2 to
    // 3. Entries outside the span stay.
    if (index == from) return to;
    if (from < index && to >= index) return index - 1;
    if (from > index && to <= index) return index + 1;
    return index;
}

// How long a list edit waits for the edits before it to end.
constexpr auto turnLimit = std::chrono::seconds(60);

// Gives the media player of that id back to the implementation installed.
QCoro::Task<void> disposeMedia(QString id) {
    // The id is taken by value because this coroutine can outlive the queue that started it. With
    // no implementation installed, nothing is done.
    if (ks::MediaPlayerImplementation* implementation = ks::MediaPlayerImplementation::installed())
        co_await implementation->disposePlayer(std::move(id));
}

} // namespace

// A list edit's place in line: taken when the edit is asked for, ended when the edit is done or
// gives up.
class LocalPlayer::EditTurn {
public:
    // Tickets count from 1, and ticket n may run once turnsEnded_ is n - 1. An edit has to
    // construct this before its first wait, or the tickets would not follow the order of the
    // calls.
    explicit EditTurn(LocalPlayer* player) : player_(player), ticket_(++player->turnsGiven_) {}
    EditTurn(const EditTurn&) = delete;
    EditTurn& operator=(const EditTurn&) = delete;

    ~EditTurn() {
        if (!player_) return;
        LocalPlayer& player = *player_;
        // An edit that gives up out of line may not raise the count, as earlier ones are still
        // running. With 3 turns ended, ticket 5 is only noted here; when ticket 4 ends, the count
        // goes to 4 and the loop below takes it on to 5. Without the note, ticket 6 would wait for
        // a turn that never ends.
        if (player.turnsEnded_ + 1 != ticket_) {
            player.turnsGivenUp_.insert(ticket_);
            return;
        }
        ++player.turnsEnded_;
        while (player.turnsGivenUp_.remove(player.turnsEnded_ + 1)) ++player.turnsEnded_;
        // Told from the event loop: the next edit does not start inside the end of this one.
        QMetaObject::invokeMethod(
            player_.data(), [p = player_] { if (p) Q_EMIT p->editTurnEnded(); }, Qt::QueuedConnection);
    }

    // Waits until every edit asked for before this one has ended; false when the player went
    // meanwhile.
    QCoro::Task<bool> wait() {
        // One deadline for the whole wait: the turns that end meanwhile do not extend it.
        const auto deadline = std::chrono::steady_clock::now() + turnLimit;
        while (player_ && player_->turnsEnded_ + 1 != ticket_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // The exception leaves the edit through this turn's destructor, which notes the ticket
            // as given up, so the edits behind it can still run.
            if (left.count() <= 0) throw ks::Error(QStringLiteral("An earlier change of the queue did not end in time."));
            co_await ks::nextSignal(player_.data(), &LocalPlayer::editTurnEnded, left);
        }
        co_return !player_.isNull();
    }

private:
    QPointer<LocalPlayer> player_;
    quint64 ticket_;
};

LocalPlayer::LocalPlayer(QString id, QObject* parent) : QueuePlayer(parent), id_(std::move(id)) {}

// A destructor cannot wait, so the disposal runs detached and carries only the id.
LocalPlayer::~LocalPlayer() {
    // Disposing of a libmpv player completes at once; another implementation's ends on its own.
    if (const std::optional<QString> id = letGoOfMedia())
        ks::runDetached(disposeMedia(*id), QStringLiteral("the player of a queue that went was not disposed: "));
}

QCoro::Task<ks::MediaPlayer*> LocalPlayer::media() {
    // Two calls in a row must not both make a player: the second waits for the first.
    for (int turns = 0; making_ && turns < 500; ++turns) {
        // Looks again every 10 ms, at most 500 times, which is about five seconds.
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(10);
        co_await qCoro(wait).waitForTimeout();
    }
    // A media player destroyed elsewhere reads as null through the QPointer, so a new one is then
    // made.
    if (media_) co_return media_.data();
    ks::MediaPlayerImplementation* implementation = ks::MediaPlayerImplementation::installed();
    if (!implementation) throw ks::Error(QStringLiteral("No player is installed to play the queue."));
    making_ = true;
    ks::MediaPlayer* made = nullptr;
    try {
        made = co_await implementation->init(id_);
    } catch (...) {
        // Lowered on failure too, or later calls would wait for a player nobody is making.
        making_ = false;
        throw;
    }
    making_ = false;
    media_ = made;
    connect(made, &ks::MediaPlayer::playbackEvent, this, &LocalPlayer::onPlaybackEvent);
    // setVolume() and setLoopMode() do not make a player, they only keep the value; what was kept
    // is handed over here.
    if (volume_ != 1.0) co_await made->setVolume(volume_);
    if (loop_ != ks::LoopMode::Off) co_await made->setLoopMode(loop_);
    co_return made;
}

std::optional<QString> LocalPlayer::letGoOfMedia() {
    if (!media_) return std::nullopt;
    ks::MediaPlayer* media = media_.data();
    // Disconnected first, so that no event from a player on its way out reaches the queue. A
    // second call finds media_ empty and returns none, so after dispose() the destructor does not
    // dispose of the player again.
    disconnect(media, nullptr, this, nullptr);
    media_.clear();
    return media->id();
}

QCoro::Task<void> LocalPlayer::dispose() {
    if (const std::optional<QString> id = letGoOfMedia()) co_await disposeMedia(*id);
}

std::optional<int> LocalPlayer::currentIndex() const {
    if (sequence_.isEmpty()) return std::nullopt;
    // index_ can stand one past the end: with five entries and the last one current, removing that
    // entry leaves index_ at 4 and the size at 4, and 3 is told.
    return std::clamp(index_, 0, static_cast<int>(sequence_.size()) - 1);
}

std::optional<int> LocalPlayer::nextIndex() const {
    const std::optional<int> at = currentIndex();
    if (!at) return std::nullopt;
    // Repeating one entry makes it its own neighbour. Otherwise only LoopMode::All wraps: from the
    // last entry the next is 0, and a list of one leads back to itself.
    if (loop_ == ks::LoopMode::One) return at;
    if (*at + 1 < sequence_.size()) return *at + 1;
    if (loop_ == ks::LoopMode::All) return 0;
    return std::nullopt;
}

std::optional<int> LocalPlayer::previousIndex() const {
    const std::optional<int> at = currentIndex();
    if (!at) return std::nullopt;
    if (loop_ == ks::LoopMode::One) return at;
    if (*at > 0) return *at - 1;
    // The mirror of nextIndex(): from entry 0 of three, LoopMode::All leads to 2.
    if (loop_ == ks::LoopMode::All) return static_cast<int>(sequence_.size()) - 1;
    return std::nullopt;
}

void LocalPlayer::onPlaybackEvent(const ks::PlaybackEvent& event) {
    const bool stateChanged = event.state != state_;
    state_ = event.state;
    mediaIndex_ = event.currentIndex;
    // After a jump from 2 to 5, left_ is 2 and reports of 2 are stale. The first report of any
    // other index clears left_, and from then on a 2 is believed again.
    const bool stale = left_ && event.currentIndex == *left_;
    if (!stale) left_.reset();
    // A cued queue keeps its own entry and place: the stopped player's say nothing of them.
    if (!cued_) {
        durationUs_ = event.durationUs;
        if (event.positionUs != positionUs_) {
            positionUs_ = event.positionUs;
            Q_EMIT positionChanged(positionUs_);
        }
        // The reported index counts only when it is not stale, no edit is being awaited and it
        // lies within the list kept here.
        if (!stale && editing_ == 0 && !sequence_.isEmpty() && event.currentIndex >= 0 &&
            event.currentIndex < sequence_.size())
            setIndex(event.currentIndex);
    }
    // Told after the index, position and duration are updated, so that a listener reads the new
    // values.
    if (stateChanged) Q_EMIT playerStateChanged();
    // Listeners get the event with this queue's index, which differs from the media player's
    // during an edit, a jump or a cue.
    ks::PlaybackEvent told = event;
    if (const std::optional<int> at = currentIndex()) told.currentIndex = *at;
    if (cued_) told.positionUs = positionUs_;
    Q_EMIT playbackEventOccurred(told);
}

void LocalPlayer::setPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    Q_EMIT playerStateChanged();
}

void LocalPlayer::setIndex(int index) {
    // Callers may set the index they already have: without a change there is no signal.
    if (index == index_) return;
    index_ = index;
    Q_EMIT sequenceStateChanged();
}

QCoro::Task<void> LocalPlayer::jump(ks::MediaPlayer* player, qint64 positionUs, std::optional<int> index) {
    // Set before the seek is awaited, since reports of the old entry can arrive during it. A seek
    // without an index stays in the entry and leaves left_ alone.
    if (index) left_ = *index != mediaIndex_ ? std::optional<int>(mediaIndex_) : std::nullopt;
    co_await player->seek(positionUs, index);
}

QCoro::Task<void> LocalPlayer::setAudioSources(QList<ks::AudioSource> sources, int index,
                                               std::optional<qint64> positionUs) {
    // The player may go while the list loads (its owner disposed meanwhile): nothing of it is
    // touched after a wait without asking.
    QPointer<LocalPlayer> self(this);
    ks::MediaPlayer* player = co_await media();
    if (!self) co_return;
    cued_ = false;
    left_.reset();
    // Tells an edit still waiting on the media player that its list is gone, so it will not apply
    // its change to this one.
    ++listGeneration_;
    sequence_ = sources;
    // An index outside the list is pulled in: 9 in a list of three becomes 2.
    index_ = sources.isEmpty() ? 0 : std::clamp(index, 0, static_cast<int>(sources.size()) - 1);
    positionUs_ = positionUs.value_or(0);
    Q_EMIT sequenceStateChanged();
    if (sources.isEmpty()) {
        co_await player->stop();
        co_return;
    }
    // Held apart from index_, which other calls can change while the list loads.
    const int wanted = index_;
    ++editing_;
    try {
        co_await player->load(std::move(sources), wanted, positionUs);
    } catch (...) {
        // Lowered on failure as well: a count left above zero would shut out the media player's
        // index for good.
        if (self) --editing_;
        throw;
    }
    if (!self) co_return;
    --editing_;
    // The bridge may open its list at the first entry although another was asked for.
    if (mediaIndex_ != wanted) co_await jump(player, positionUs.value_or(0), wanted);
    if (!self) co_return;
    // Does nothing as a rule, but puts the index right if a report moved it during the jump.
    setIndex(wanted);
}

QCoro::Task<void> LocalPlayer::insertAudioSources(int index, QList<ks::AudioSource> sources) {
    if (sources.isEmpty()) co_return;
    // Lives until the coroutine ends, so every way out, an exception included, ends the turn.
    EditTurn turn(this);
    if (!co_await turn.wait()) co_return;
    QPointer<LocalPlayer> self(this);
    ks::MediaPlayer* player = co_await media();
    if (!self) co_return;
    // Clamped only now, as the size may have changed during the waits.
    index = std::clamp(index, 0, static_cast<int>(sequence_.size()));
    const int count = static_cast<int>(sources.size());
    const quint64 list = listGeneration_;
    ++editing_;
    try {
        // The media player goes first: if it throws, sequence_ and index_ still describe the old
        // list.
        co_await player->insert(index, sources);
    } catch (...) {
        if (self) --editing_;
        throw;
    }
    if (!self) co_return;
    const bool wasEmpty = sequence_.isEmpty();
    QList<ks::AudioSource> joined;
    // Joining the lists is a wait too, so the generation is compared again after it, and editing_
    // stays raised until then.
    if (list == listGeneration_) joined = co_await ks::withInserted(sequence_, index, std::move(sources));
    if (!self) co_return;
    --editing_;
    if (list != listGeneration_) co_return;
    sequence_ = std::move(joined);
    // An insert at or before the current entry pushes it back: with 2 current, three entries put
    // in at 1 make it 5. In an empty list index_ stays 0, so the first new entry becomes the
    // current one.
    if (!wasEmpty && index <= index_) index_ += count;
    if (left_ && index <= *left_) *left_ += count;
    Q_EMIT sequenceStateChanged();
}

QCoro::Task<void> LocalPlayer::removeAudioSourceAt(int index) {
    EditTurn turn(this);
    if (!co_await turn.wait()) co_return;
    // Checked once the edits before this one have ended, against the list they left.
    if (index < 0 || index >= sequence_.size()) co_return;
    QPointer<LocalPlayer> self(this);
    ks::MediaPlayer* player = co_await media();
    if (!self) co_return;
    const quint64 list = listGeneration_;
    ++editing_;
    try {
        co_await player->removeRange(index, index + 1);
    } catch (...) {
        if (self) --editing_;
        throw;
    }
    if (!self) co_return;
    --editing_;
    if (list != listGeneration_) co_return;
    sequence_.removeAt(index);
    // When the current entry itself goes, index_ stays and names the one that followed it.
    if (index < index_) --index_;
    if (left_ && index < *left_) --*left_;
    else if (left_ && index == *left_) left_.reset();
    Q_EMIT sequenceStateChanged();
}

QCoro::Task<void> LocalPlayer::removeAudioSourceRange(int start, int end) {
    EditTurn turn(this);
    if (!co_await turn.wait()) co_return;
    // Clamped once the edits before this one have ended, to the list they left.
    start = std::max(start, 0);
    end = std::min(end, static_cast<int>(sequence_.size()));
    if (start >= end) co_return;
    QPointer<LocalPlayer> self(this);
    ks::MediaPlayer* player = co_await media();
    if (!self) co_return;
    const quint64 list = listGeneration_;
    ++editing_;
    try {
        co_await player->removeRange(start, end);
    } catch (...) {
        if (self) --editing_;
        throw;
    }
    if (!self) co_return;
    --editing_;
    if (list != listGeneration_) co_return;
    ks::removeRange(sequence_, start, end);
    // The end is not part of the range. Removing 2 to 5 turns a current 6 into 3, and a current 3
    // into 2, the first entry after the gap; a current 1 stays.
    if (index_ >= end) index_ -= end - start;
    else if (index_ >= start) index_ = start;
    if (left_ && *left_ >= end) *left_ -= end - start;
    else if (left_ && *left_ >= start) left_.reset();
    Q_EMIT sequenceStateChanged();
}

QCoro::Task<void> LocalPlayer::moveAudioSource(int from, int to) {
    EditTurn turn(this);
    if (!co_await turn.wait()) co_return;
    const int size = static_cast<int>(sequence_.size());
    if (from < 0 || from >= size || to < 0 || to >= size || from == to) co_return;
    QPointer<LocalPlayer> self(this);
    ks::MediaPlayer* player = co_await media();
    if (!self) co_return;
    const quint64 list = listGeneration_;
    ++editing_;
    try {
        co_await player->move(from, to);
    } catch (...) {
        if (self) --editing_;
        throw;
    }
    if (!self) co_return;
    --editing_;
    if (list != listGeneration_) co_return;
    sequence_.move(from, to);
    index_ = movedIndex(index_, from, to);
    // left_ is an index into the same list, so it has to move by the same rule.
    if (left_) left_ = movedIndex(*left_, from, to);
    Q_EMIT sequenceStateChanged();
}

QCoro::Task<void> LocalPlayer::editsEnded() {
    QPointer<LocalPlayer> self(this);
    const auto deadline = std::chrono::steady_clock::now() + turnLimit;
    // Both counts are read afresh each time round, so edits asked for during the wait are waited
    // for too. Past the limit this returns quietly, where EditTurn::wait() throws.
    while (self && turnsEnded_ != turnsGiven_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) co_return;
        co_await ks::nextSignal(this, &LocalPlayer::editTurnEnded, left);
    }
}

QCoro::Task<void> LocalPlayer::clearAudioSources() {
    ks::MediaPlayer* player = co_await media();
    cued_ = false;
    ++listGeneration_;
    co_await player->stop();
    // sequence_ is emptied only afterwards, because its size gives the range to remove.
    if (!sequence_.isEmpty()) co_await player->removeRange(0, static_cast<int>(sequence_.size()));
    sequence_.clear();
    left_.reset();
    index_ = 0;
    positionUs_ = 0;
    Q_EMIT sequenceStateChanged();
}

QCoro::Task<void> LocalPlayer::play() {
    ks::MediaPlayer* player = co_await media();
    setPlaying(true);
    if (cued_) {
        cued_ = false;
        // The cued place and index are passed by value: with cued_ lowered, reports may change
        // positionUs_ during the seek without changing its target.
        co_await jump(player, positionUs_, index_);
    }
    co_await player->play();
}

QCoro::Task<void> LocalPlayer::pause() {
    ks::MediaPlayer* player = co_await media();
    setPlaying(false);
    co_await player->pause();
}

QCoro::Task<void> LocalPlayer::stop() {
    ks::MediaPlayer* player = co_await media();
    cued_ = false;
    setPlaying(false);
    co_await player->stop();
}

QCoro::Task<void> LocalPlayer::cue(int index, qint64 positionUs) {
    ks::MediaPlayer* player = co_await media();
    // Checked after the wait for the player, during which the list may have changed.
    if (index < 0 || index >= sequence_.size()) co_return;
    setPlaying(false);
    co_await player->stop();
    // Raised after the stop, so that from here on the stopped player's reports no longer touch the
    // index, position or duration set below.
    cued_ = true;
    left_.reset();
    durationUs_.reset();
    if (positionUs != positionUs_) {
        positionUs_ = positionUs;
        Q_EMIT positionChanged(positionUs_);
    }
    setIndex(index);
}

QCoro::Task<void> LocalPlayer::seek(qint64 positionUs, std::optional<int> index) {
    ks::MediaPlayer* player = co_await media();
    if (index && (*index < 0 || *index >= sequence_.size())) co_return;
    if (cued_) {
        // The seek opens the cued entry, or the one asked for.
        cued_ = false;
        if (!index) index = index_;
    }
    if (state_ == ks::ProcessingState::Completed && !sequence_.isEmpty()) {
        // A player that ran out would start its list from the top again: it lets go of the
        // finished entry and opens the one asked for afresh.
        co_await player->stop();
        if (!index) index = currentIndex();
    }
    positionUs_ = positionUs;
    co_await jump(player, positionUs, index);
    // Only after the seek has gone through: if it throws, the index stays where it was.
    if (index) setIndex(*index);
}

QCoro::Task<void> LocalPlayer::setLoopMode(ks::LoopMode mode) {
    // Kept even without a player; media() hands it to the one made later.
    loop_ = mode;
    if (media_) co_await media_->setLoopMode(mode);
}

QCoro::Task<void> LocalPlayer::setVolume(double volume) {
    volume_ = volume;
    if (media_) co_await media_->setVolume(volume);
}

QCoro::Task<void> LocalPlayer::setSpeed(double speed) {
    ks::MediaPlayer* player = co_await media();
    co_await player->setSpeed(speed);
    // Stored once the player has taken it, so a speed that was refused is not told.
    speed_ = speed;
}

} // namespace app
