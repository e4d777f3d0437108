/*
 * Keeps the play queue on top of a player that can also cast, and turns the player's raw state
 * into what the rest of the app asks about: entries, current place, context, duration, format.
 * Each queue entry travels inside its audio source as a tag, so the player's own list is the queue
 * and is read back from there. A parked queue, when there is one, stands in for the loaded one in
 * the queue views, while the current-track views stay with the player. Player signals drive the
 * rest: a change of entry saves the place of the track left behind, may resume the new one and
 * drops spent entries. Coroutines here check through a guarded pointer, after many of their waits,
 * that the service still exists.
 */
#include "app/playback/player_service.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/book_player.h"
#include "app/playback/local_player.h"
#include "app/state/app_settings.h"
#include "aulo_mevik/aulo_mevik.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/slices.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <random>

namespace app {

namespace {

// Ids start at queue-1, since the counter is raised before it is read; the atomic keeps them
// distinct across threads.
QString nextPlayerId() {
    static std::atomic<int> count{0};
    return QStringLiteral("queue-%1").arg(++count);
}

std::unique_ptr<QueuePlayer> localPlayer() { return std::make_unique<LocalPlayer>(nextPlayerId()); }

} // namespace

// A null player means a new local one. Whichever is used gets wrapped in the castable player, so
// the connections below hold for both local and cast playback.
PlayerService::PlayerService(std::unique_ptr<QueuePlayer> player, ks::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock),
      player_(std::make_unique<CastablePlayer>(player ? std::move(player) : localPlayer(), clock)),
      random_(std::make_shared<ShuffleRandom>(std::random_device{}())) {
    QueuePlayer* p = player_.get();
    connect(p, &QueuePlayer::sequenceStateChanged, this, &PlayerService::onSequenceState);
    connect(p, &QueuePlayer::playerStateChanged, this, [this] {
        if (audiobook_) audiobook_->playerStateChanged();
        notePlaying();
        Q_EMIT changed();
    });
    connect(p, &QueuePlayer::playbackEventOccurred, this, [this](const ks::PlaybackEvent& event) {
        // While casting, the player's own events are dropped here; onCastChange builds an event
        // from the player's state instead.
        if (!player_->casting()) onPlaybackEvent(event);
    });
    connect(p, &QueuePlayer::castChanged, this, &PlayerService::onCastChange);
    player_->castItemOf = [this](const ks::AudioSource& source) { return castItem(source); };
}

// Cut the connections while the members still exist. QObject would do it only after they are
// destroyed, and a signal sent during the player's teardown would then run handlers on dead
// fields.
PlayerService::~PlayerService() { disconnect(player_.get(), nullptr, this, nullptr); }

QCoro::Task<void> PlayerService::dispose() {
    cancelLevelling();
    if (saveTimer_) saveTimer_->stop();
    // Disconnected before the wait, so signals sent while the player shuts down no longer reach
    // the queue logic.
    disconnect(player_.get(), nullptr, this, nullptr);
    co_await player_->dispose();
}

// The callbacks hold a plain pointer to the settings and read it at each call, so a changed
// setting counts at once. The settings object must outlive every use of these callbacks.
void PlayerService::useSettings(const AppSettings& settings) {
    const AppSettings* s = &settings;
    qualityFor = [s](const ks::MusicBackend& source) -> std::optional<ks::StreamQuality> { return s->qualityFor(source); };
    codec = [s]() -> std::optional<ks::StreamCodec> { return s->transcodeCodec(); };
    tracksFrom = [s] { return s->tracksFrom(); };
    booksFrom = [s] { return s->booksFrom(); };
    clearOnPlay = [s] { return s->clearQueueOnPlay(); };
    bookLibraries = [s] {
        const QStringList ids = s->bookLibraries();
        return QSet<QString>(ids.begin(), ids.end());
    };
}

// Runs a task that nobody awaits. The text in what becomes the start of the message for a failure,
// as in "endless top-up failed: ".
void PlayerService::detach(QCoro::Task<void> task, const char* what) {
    ks::runDetached(std::move(task), QString::fromLatin1(what) + QStringLiteral(" failed: "));
}

// ---- entries and sources

QueueEntryPtr PlayerService::entryOf(const ks::AudioSource& source) {
    // Gives null for a source whose tag holds no entry, so callers have to test the result.
    return source.tag.canConvert<QueueEntryPtr>() ? source.tag.value<QueueEntryPtr>() : QueueEntryPtr{};
}

// The setting is asked for the backend that owns the track, or for the combined one when no owner
// is known. Without a setting or a backend the answer is the original quality.
ks::StreamQuality PlayerService::qualityOf(CombinedBackend* backend, const ks::Track& track) const {
    if (!qualityFor || !backend) return ks::StreamQuality::original;
    const ks::MusicBackend* owner = backend->ownerOf(track.id);
    const std::optional<ks::StreamQuality> quality = qualityFor(owner ? *owner : *backend);
    return quality.value_or(ks::StreamQuality::original);
}

// Quality and codec are fixed at this moment and stay with the entry, so a later change of
// settings does not alter entries already queued. Pass via when the track comes from another
// backend than the current one.
QueueEntryPtr PlayerService::makeEntry(const ks::Track& track, bool isExplicit, std::optional<QString> from,
                                       std::optional<QString> fromThumb, CombinedBackend* via) const {
    auto entry = std::make_shared<QueueEntry>();
    entry->track = track;
    entry->isExplicit = isExplicit;
    entry->from = std::move(from);
    entry->fromThumb = std::move(fromThumb);
    entry->quality = qualityOf(via ? via : backend_, track);
    entry->codec = codec ? codec() : std::nullopt;
    entry->id = QueueEntry::takeId();
    return entry;
}

// Uses the settings as they are now, unlike sourceOf, which uses what the entry was made with.
// Throws when no backend is set.
QUrl PlayerService::uriFor(const ks::Track& track) const {
    if (!backend_) throw ks::Error(QStringLiteral("Nothing is set to play from."));
    return backend_->streamUri(track, qualityOf(backend_, track), codec ? codec() : std::nullopt);
}

// True for a local file, and also when no address can be made, since the exception is taken as a
// yes. For a remote track the answer depends on the player being ready or completed.
bool PlayerService::readableNow(const ks::Track& track) const {
    try {
        if (uriFor(track).isLocalFile()) return true;
    } catch (const std::exception&) {
        return true;
    }
    const ks::ProcessingState state = player_->processingState();
    return state == ks::ProcessingState::Ready || state == ks::ProcessingState::Completed;
}

ks::AudioSource PlayerService::sourceOf(const QueueEntryPtr& entry) const {
    if (!backend_) throw ks::Error(QStringLiteral("Nothing is set to play from."));
    const QUrl uri = backend_->streamUri(entry->track, entry->quality, entry->codec);
    // A local file is handed over as a plain path, other addresses as full URL text.
    const QString text = uri.isLocalFile() ? uri.toLocalFile() : uri.toString();
    // The tag shares ownership of the entry: this is the link entryOf follows back from the
    // player's list, so an edit to the entry shows there too.
    return ks::AudioSource::fromUri(text, {}, QVariant::fromValue(entry));
}

// The list is taken by value because the coroutine may pause between slices, and a reference to
// the caller's list might not last that long. A source that cannot be made throws and ends the
// whole build.
QCoro::Task<QList<ks::AudioSource>> PlayerService::sourcesOf(QList<QueueEntryPtr> entries) const {
    QList<ks::AudioSource> sources;
    sources.reserve(entries.size());
    ks::Slicer slicer(clock_);
    for (const QueueEntryPtr& entry : std::as_const(entries)) {
        sources.append(sourceOf(entry));
        if (slicer.isDue()) co_await slicer.pause();
    }
    co_return sources;
}

QCoro::Task<QList<QueueEntryPtr>> PlayerService::contextEntries(QList<ks::Track> tracks, QString label,
                                                                std::optional<QString> thumb,
                                                                std::optional<QString> contextId) const {
    QList<QueueEntryPtr> entries;
    entries.reserve(tracks.size());
    ks::Slicer slicer(clock_);
    // Read through a const view: the list is shared with the context's, and a copy of every track
    // at once would hold the event loop.
    for (const ks::Track& track : std::as_const(tracks)) {
        entries.append(makeEntry(track, false, label, thumb));
        // makeEntry does not take the context's id, so it is set on the entry just added.
        entries.last()->fromId = contextId;
        if (slicer.isDue()) co_await slicer.pause();
    }
    co_return entries;
}

// ---- views

QList<QueueEntryPtr> PlayerService::loaded() const {
    const QList<ks::AudioSource> sequence = player_->sequence();
    // Every edit of the player's list makes a new list, since the list read last is kept here:
    // while it is the same list, so are its entries.
    if (sequence.isSharedWith(loadedFrom_) && sequence.size() == loadedFrom_.size()) return loadedEntries_;
    // Sources without an entry are left out, so an index into this list matches the player's only
    // while every source carries one.
    QList<QueueEntryPtr> out;
    out.reserve(sequence.size());
    for (const ks::AudioSource& source : sequence)
        if (QueueEntryPtr entry = entryOf(source)) out.append(entry);
    loadedFrom_ = sequence;
    loadedEntries_ = out;
    return out;
}

// Lets go of the shared copies of the player's list. While they are held, an edit of that list has
// to copy it first; the next loaded() call simply builds its cache again.
void PlayerService::releaseSequence() {
    lastSequence_ = {};
    loadedFrom_ = {};
    loadedEntries_ = {};
}

QList<QueueEntryPtr> PlayerService::entries() const { return parked_ ? parked_->entries : loaded(); }

// The index of the current entry in the loaded list. While an entry is held, the player's index
// may lag behind an edit, so the entry is searched by id: if the held index is 5 and two earlier
// entries went away, this gives 3 while the player still says 5. Once the player reports another
// index outside an edit, its own word counts again.
std::optional<int> PlayerService::at() const {
    const std::optional<int> index = player_->currentIndex();
    if (!heldId_) return index;
    if (!editing_ && index != heldIndex_) return index;
    const QList<ks::AudioSource> sequence = player_->sequence();
    for (int i = 0; i < sequence.size(); ++i) {
        const QueueEntryPtr entry = entryOf(sequence[i]);
        if (entry && entry->id == *heldId_) return i;
    }
    // The held entry is no longer in the list, so the player's index is the best answer left.
    return index;
}

std::optional<int> PlayerService::currentIndex() const {
    // A parked queue hides the loaded one even when it is empty, and then there is no index.
    if (parked_) return parked_->entries.isEmpty() ? std::nullopt : std::optional<int>(parked_->index);
    return at();
}

// Goes by the loaded list even when a queue is parked, so this is what the player has open;
// queueEntry follows the parked queue instead.
QueueEntryPtr PlayerService::currentEntry() const {
    const std::optional<int> index = at();
    const QList<ks::AudioSource> sequence = player_->sequence();
    if (!index || *index < 0 || *index >= sequence.size()) return {};
    return entryOf(sequence[*index]);
}

std::optional<ks::Track> PlayerService::current() const {
    const QueueEntryPtr entry = currentEntry();
    if (!entry) return std::nullopt;
    return entry->track;
}

QueueEntryPtr PlayerService::nextEntry() const {
    const std::optional<int> index = at();
    const QList<ks::AudioSource> sequence = player_->sequence();
    // An index of -1 passes this test and gives the first entry; the last index gives null.
    if (!index || *index + 1 < 0 || *index + 1 >= sequence.size()) return {};
    return entryOf(sequence[*index + 1]);
}

QList<QueueEntryPtr> PlayerService::upcoming() const {
    const std::optional<int> index = currentIndex();
    if (!index) return {};
    const QList<QueueEntryPtr> all = entries();
    if (*index + 1 >= all.size()) return {};
    // With four entries and index 1, this gives entries 2 and 3.
    return all.mid(*index + 1);
}

QList<QueueEntryPtr> PlayerService::later() const {
    QList<QueueEntryPtr> out;
    for (const QueueEntryPtr& entry : upcoming())
        if (!entry->isExplicit) out.append(entry);
    return out;
}

// Explicit entries still to come, without the one being jumped to: it is about to become the
// current one and would otherwise show up here until the player reports it.
QList<QueueEntryPtr> PlayerService::nextUp() const {
    QList<QueueEntryPtr> out;
    for (const QueueEntryPtr& entry : upcoming())
        if (entry->isExplicit && entry->id != jumpingTo_) out.append(entry);
    return out;
}

QueueEntryPtr PlayerService::queueEntry() const {
    const std::optional<int> index = currentIndex();
    const QList<QueueEntryPtr> all = entries();
    if (!index || *index < 0 || *index >= all.size()) return {};
    return all[*index];
}

bool PlayerService::hasQueue() const {
    if (parked_) return !parked_->entries.isEmpty();
    return !player_->sequence().isEmpty();
}

// A completed player counts as not playing, whatever its own flag says.
bool PlayerService::playing() const { return player_->playing() && !completed(); }

// Null when no audiobook handler is set or when it is of another type.
BookPlayer* PlayerService::books() const { return dynamic_cast<BookPlayer*>(audiobook_); }

ks::Duration PlayerService::positionNow() const { return ks::Duration{player_->positionUs()}; }

// The one label shared by the whole queue. Entries without a label are passed over: A, none, A
// gives A, while A, B gives nothing.
std::optional<QString> PlayerService::soleSource() const {
    std::optional<QString> label;
    for (const QueueEntryPtr& entry : entries()) {
        if (!entry->from) continue;
        if (!label) label = entry->from;
        else if (*label != *entry->from) return std::nullopt;
    }
    return label;
}

namespace {

// The entry that gives the context around the index: the first one at or after it with a label,
// else the nearest one before it.
QueueEntryPtr contextEntryOf(const QList<QueueEntryPtr>& all, std::optional<int> index) {
    // With labels A, none, B and index 1 the result is the entry of B; with A, none and index 1 it
    // falls back to A.
    if (!index || *index < 0 || *index >= all.size()) return {};
    for (int i = *index; i < all.size(); ++i)
        if (all[i]->from) return all[i];
    for (int i = *index - 1; i >= 0; --i)
        if (all[i]->from) return all[i];
    return {};
}

} // namespace

QString PlayerService::contextLabel() const {
    const QueueEntryPtr entry = contextEntryOf(entries(), currentIndex());
    // Reading the label without a test is fine because contextEntryOf returns only entries that
    // have one.
    return entry ? *entry->from : QString();
}

std::optional<QString> PlayerService::contextId() const {
    const QueueEntryPtr entry = contextEntryOf(entries(), currentIndex());
    return entry ? entry->fromId : std::nullopt;
}

std::optional<QString> PlayerService::contextThumb() const {
    const QueueEntryPtr entry = contextEntryOf(entries(), currentIndex());
    return entry ? entry->fromThumb : std::nullopt;
}

ks::Duration PlayerService::queuePosition() const { return parked_ ? parked_->position : positionNow(); }

// False as well when the setting asks for the queue to be cleared on play. An unset callback
// counts as not clearing.
bool PlayerService::keepsQueue() const {
    return hasQueue() && currentIndex().has_value() && !(clearOnPlay && clearOnPlay());
}

// Whether the track reaches the player as a converted stream: its owner is known, the quality has
// a bitrate and the address is not a local file. A track without a known length gives false, as
// duration() would have nothing to put in place of the player's value.
bool PlayerService::transcoded(const ks::Track& track) const {
    if (!backend_ || track.duration <= ks::Duration{0}) return false;
    const ks::MusicBackend* owner = backend_->ownerOf(track.id);
    if (!owner) return false;
    if (!ks::musicBitrate(qualityOf(backend_, track))) return false;
    try {
        return !uriFor(track).isLocalFile();
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<ks::Duration> PlayerService::duration() const {
    const std::optional<qint64> us = player_->durationUs();
    if (!us) return std::nullopt;
    // For a converted stream the length from the track's own data replaces the one the player
    // reports. Nothing is given until the player has a length at all.
    if (const QueueEntryPtr entry = currentEntry(); entry && transcoded(entry->track)) return entry->track.duration;
    return ks::Duration{*us};
}

// Codec and bitrate of the current entry's stream, from the quality and codec fixed in the entry.
// Empty when that quality has no bitrate, the owner is unknown or the backend describes no
// conversion.
std::optional<std::pair<ks::StreamCodec, int>> PlayerService::currentTranscode() const {
    const QueueEntryPtr entry = currentEntry();
    if (!entry || !backend_) return std::nullopt;
    const std::optional<int> rate = ks::musicBitrate(entry->quality);
    const ks::MusicBackend* owner = backend_->ownerOf(entry->track.id);
    if (!rate || !owner) return std::nullopt;
    const std::optional<ks::StreamCodec> described = backend_->transcodeFor(entry->track, entry->codec, entry->quality);
    if (!described) return std::nullopt;
    return std::make_pair(*described, *rate);
}

std::optional<ks::TimePoint> PlayerService::lastPlayed(const ks::Track& track) const {
    const std::optional<ks::TimePoint> logged = playLog_ ? playLog_->loggedAt(track.id) : std::nullopt;
    // Both sources may know a time; the later one wins.
    if (logged && track.lastPlayed) return std::max(*logged, *track.lastPlayed);
    return logged ? logged : track.lastPlayed;
}

std::optional<CastItem> PlayerService::castItem(const ks::AudioSource& source) const {
    const QueueEntryPtr entry = entryOf(source);
    if (!entry || !backend_) return std::nullopt;
    const ks::Track& track = entry->track;
    CastItem item;
    // The entry's id, not the track's, is the key, so the same track queued twice gives two
    // different items.
    item.key = QString::number(entry->id);
    // A speaker plays the source's own stream, whatever quality the entry plays here.
    item.uri = backend_->streamUri(track, ks::StreamQuality::original, std::nullopt);
    item.title = track.title;
    item.artist = track.artistName;
    item.album = track.albumTitle;
    // A zero length means unknown and is left unset rather than sent as a length of nothing.
    if (track.duration > ks::Duration{0}) item.duration = track.duration;
    if (track.thumb) item.art = backend_->imageUri(*track.thumb, 600);
    if (track.sampleRate) item.sampleRate = static_cast<int>(*track.sampleRate);
    return item;
}

// ---- casting

QCoro::Task<void> PlayerService::castTo(CastConnect connect) { co_await player_->cast(std::move(connect)); }

QCoro::Task<void> PlayerService::stopCasting(bool ended, bool resume) {
    // An attempt still connecting can be stopped too; with neither a cast nor an attempt there is
    // nothing to end.
    if (!player_->casting() && !player_->castConnecting()) co_return;
    QPointer<PlayerService> self(this);
    co_await player_->endCast(resume, ended);
    if (!self) co_return;
    // The levelled volume and the fade apply here again.
    co_await sendVolume();
    Q_EMIT changed();
}

QCoro::Task<void> PlayerService::refreshCastVolume() {
    CastSessionPort* session = player_->session();
    if (!session) co_return;
    QPointer<PlayerService> self(this);
    bool failed = false;
    QString why;
    int read = 0;
    try {
        read = co_await session->speaker().volume();
    } catch (...) {
        // The failure is only noted here, so that the check on the service comes first on both
        // paths.
        failed = true;
        why = ks::messageOf(std::current_exception());
    }
    if (!self) co_return;
    if (failed) {
        ks::debugLog(QStringLiteral("cast: no volume: ") + why);
        co_return;
    }
    // The speaker's 0 to 100 becomes 0.0 to 1.0, so 35 is stored as 0.35; readings outside the
    // range are clamped.
    castVolume_ = std::clamp(read, 0, 100) / 100.0;
    // Keeps the last level above zero, so a reading of 0 does not overwrite the one before it.
    if (castVolume_ > 0) castUnmuted_ = castVolume_;
    Q_EMIT changed();
}

// ---- the player's streams

void PlayerService::onSequenceState() {
    const QList<ks::AudioSource> sequence = player_->sequence();
    const std::optional<int> index = player_->currentIndex();
    std::optional<qint64> id;
    if (index && *index >= 0 && *index < sequence.size())
        if (const QueueEntryPtr entry = entryOf(sequence[*index])) id = entry->id;
    // The hold ends when the player itself moves to another index. During an edit the index may
    // shift for the same entry, so the hold stays.
    if (heldId_ && !editing_ && index != heldIndex_) heldId_.reset();
    if (!heldId_) Q_EMIT heldSettled();
    // The id is compared as well as the index: when entry 2 is removed and the next one slides
    // into its place, the index is still 2 but the entry is a new one.
    const bool entryChanged = index != lastIndex_ || id != lastEntryId_;
    if (jumpingTo_ && id == jumpingTo_) jumpingTo_.reset();
    // Compares shared storage, not contents. That works because lastSequence_ keeps the earlier
    // list alive, so an edit must produce a new one.
    const bool listChanged = !seenSequence_ || !sequence.isSharedWith(lastSequence_);
    seenSequence_ = true;
    lastIndex_ = index;
    lastEntryId_ = id;
    lastSequence_ = sequence;
    if (entryChanged) {
        detach(onIndexChanged(index), "the change of entry");
    } else if (listChanged && !rebuilding_) {
        // Only the list around the current entry changed. During a rebuild this is skipped, so
        // half-built states are not announced.
        Q_EMIT changed();
        detach(topUp(), "endless top-up");
    }
}

// Indexes, in rising order, of entries to remove now: explicit ones already passed, and those
// marked to go once left. With index 3, an explicit entry at 1 is listed and one at 4 stays,
// unless it is marked. The entry at the index itself is never listed.
QList<int> PlayerService::goneAround(int index) const {
    QList<int> out;
    const QList<QueueEntryPtr> all = loaded();
    for (int i = 0; i < all.size(); ++i) {
        if (i == index) continue;
        if ((i < index && all[i]->isExplicit) || dropOnLeave_.contains(all[i]->id)) out.append(i);
    }
    return out;
}

QCoro::Task<void> PlayerService::onIndexChanged(std::optional<int> index) {
    // An edit moves indexes without a real change of track, so places, levelling and cleanup are
    // left alone until it is over.
    if (!index || editing_) {
        Q_EMIT changed();
        co_return;
    }
    // A loaded book counts as no entry: the track heard before is still saved by leaveHeard, but
    // no new one is followed.
    const QueueEntryPtr entry = bookLoaded() ? QueueEntryPtr{} : currentEntry();
    if (!entry || !heard_ || heard_->id != entry->id) {
        leaveHeard();
        if (entry) {
            heard_ = entry;
            // Set before resumeTrack, which may replace it with the stored place.
            heardAt_ = positionNow();
            // A place given with the load, or the stored queue's place, wins over the track's own.
            if (placeGiven_ || restoredAt_) resumeAt_.reset();
            else resumeTrack(entry);
            restoredAt_ = false;
        }
    }
    placeGiven_ = false;
    co_await levelTo(currentEntry(), false);
    detach(fillFormat(currentEntry()), "format completion");
    notePlaying();
    detach(topUp(), "endless top-up");
    if (!bookLoaded() && !goneAround(*index).isEmpty()) {
        // Raised before the wait, so that index changes caused by the removal come back through
        // the short branch above and do not start another cleanup.
        editing_ = true;
        try {
            QTimer turn;
            turn.setSingleShot(true);
            // A zero timer gives one turn of the event loop, so the list is not edited from within
            // the player's own change signal.
            turn.start(0);
            QPointer<PlayerService> self(this);
            co_await qCoro(turn).waitForTimeout();
            if (!self) co_return;
            // Worked out again, since the queue or the index may have changed during the wait. The
            // indexes and the list below are read with no pause between them, so they match.
            const QList<int> gone = goneAround(at().value_or(0));
            const QList<QueueEntryPtr> all = loaded();
            for (int i : gone) dropOnLeave_.remove(all[i]->id);
            co_await removeAround(gone);
        } catch (...) {
            // Cleared on failure too; left on, it would make every later index change look like
            // part of an edit.
            editing_ = false;
            throw;
        }
        editing_ = false;
    }
    Q_EMIT changed();
}

// Prepares a jump to the track's stored place, if the setting asks for it. The seek itself waits
// in resumeAt_, tied to this entry's id, until onPlaybackEvent sees the entry ready.
void PlayerService::resumeTrack(const QueueEntryPtr& entry) {
    resumeAt_.reset();
    if (!tracksFrom || tracksFrom() != PlayFrom::lastPlace || !trackPlaces_) return;
    if (const std::optional<ks::Duration> place = trackPlaces_->placeOf(entry->track)) {
        resumeAt_ = std::make_pair(*place, entry->id);
        // Leaving the track before the seek has happened then saves the stored place again, not
        // the start.
        heardAt_ = *place;
    }
}

void PlayerService::leaveHeard() {
    if (!heard_) return;
    // Cleared before the place is saved, so the same hearing is not saved twice.
    const QueueEntryPtr left = std::exchange(heard_, {});
    if (trackPlaces_) trackPlaces_->keep(left->track, heardAt_);
}

// Saves the place but goes on following the track, unlike leaveHeard.
void PlayerService::keepHeard() {
    if (heard_ && trackPlaces_) trackPlaces_->keep(heard_->track, heardAt_);
}

void PlayerService::onPlaybackEvent(const ks::PlaybackEvent& event) {
    const QList<ks::AudioSource> sequence = player_->sequence();
    if (event.currentIndex < 0 || event.currentIndex >= sequence.size()) return;
    const QueueEntryPtr entry = entryOf(sequence[event.currentIndex]);
    const ks::Duration position{event.positionUs};
    if (resumeAt_ && !bookLoaded() && entry && entry->id == resumeAt_->second &&
        event.state == ks::ProcessingState::Ready) {
        const ks::Duration place = resumeAt_->first;
        resumeAt_.reset();
        // Resumes only from near the start: with a stored place of 83 s, a track ready at 0.4 s is
        // moved to 83 s, while one ready at 5 s stays where it is. Either way the pending place is
        // used up.
        if (position < std::chrono::seconds(2)) {
            heardAt_ = place;
            // Seeks after this event has been dealt with, not from inside it. With this as the
            // context object, the call is dropped if the service goes first.
            QTimer::singleShot(0, this, [this, place] { detach(player_->seek(place.count()), "the resume seek"); });
            return;
        }
    }
    if (heard_ && !bookLoaded() && entry && entry->id == heard_->id) {
        // A step back to under one second is ignored, as it may be a fresh load and not the
        // listener: with 83 s noted, an event at 0 keeps 83, one at 40 s gives 40. A wanted seek
        // to the start is noted by seek() itself.
        if (position >= heardAt_ || position >= std::chrono::seconds(1)) heardAt_ = position;
    }
    if (audiobook_ && bookLoaded() && !bookLoading()) audiobook_->playbackEvent(event);
    if (entry) {
        std::optional<ks::Duration> length;
        if (event.durationUs) length = ks::Duration{*event.durationUs};
        levelledAt(entry, position, length);
    }
}

void PlayerService::onCastChange() {
    if (player_->casting()) {
        ks::PlaybackEvent event;
        event.state = player_->processingState();
        event.positionUs = player_->positionUs();
        event.durationUs = player_->durationUs();
        // Without an index, -1 makes onPlaybackEvent return at once.
        event.currentIndex = player_->currentIndex().value_or(-1);
        onPlaybackEvent(event);
    }
    notePlaying();
    Q_EMIT changed();
}

void PlayerService::notePlaying() {
    const QueueEntryPtr entry = currentEntry();
    // Logs a track once per run of the same id, so a pause and resume, or any further state
    // change, does not mark it again.
    if (!entry || !playing() || bookLoaded() || entry->track.id == lastLogged_) return;
    lastLogged_ = entry->track.id;
    if (playLog_) playLog_->mark(entry->track.id);
}

QCoro::Task<void> PlayerService::fillFormat(QueueEntryPtr entry) {
    if (!entry || !backend_) co_return;
    const ks::Track& track = entry->track;
    // Only asks when the codec is known but both sample rate and bit depth are missing; having
    // either one is enough to skip the request.
    if (!track.codec || track.codec->isEmpty() || track.sampleRate || track.bitDepth) co_return;
    if (formatAsked_.contains(track.id)) co_return;
    const QString id = track.id;
    // Marked before the request, so a second call during the wait does not ask again. The mark
    // also stays after a failure.
    formatAsked_.insert(id);
    QList<ks::Track> answers;
    const QStringList asked{id};
    QPointer<PlayerService> self(this);
    try {
        answers = co_await backend_->tracksById(asked);
    } catch (...) {
        ks::debugLog(QStringLiteral("the format of %1 could not be read: %2").arg(id, ks::messageOf(std::current_exception())));
        co_return;
    }
    if (!self) co_return;
    auto found = std::find_if(answers.begin(), answers.end(), [&](const ks::Track& t) { return t.id == id; });
    if (found == answers.end() || (!found->sampleRate && !found->bitDepth)) co_return;
    ks::Track::Replacements with;
    with.sampleRate = found->sampleRate;
    with.bitDepth = found->bitDepth;
    // A bitrate the entry already has is kept; the answer only fills a gap.
    with.bitrate = entry->track.bitrate ? entry->track.bitrate : found->bitrate;
    const ks::Track filled = entry->track.copyWith(with);
    // The track may be queued several times, parked or part of the context, so each copy with this
    // id is updated, found again after the wait.
    for (const QueueEntryPtr& e : loaded())
        if (e->track.id == id) e->track = filled;
    if (parked_)
        for (const QueueEntryPtr& e : parked_->entries)
            if (e->track.id == id) e->track = filled;
    for (ks::Track& t : contextTracks_)
        if (t.id == id) t = filled;
    Q_EMIT changed();
}

// ---- loading, seeking, letting go

QCoro::Task<bool> PlayerService::load(QList<QueueEntryPtr> entries, int index, std::optional<qint64> positionUs,
                                      std::optional<quint64> generation) {
    // Replaces the player's list with these entries. False means the load was overtaken or nothing
    // could be opened; an abort counts as success only if holdAt took over meanwhile.
    QPointer<PlayerService> self(this);
    const QList<ks::AudioSource> sources = co_await sourcesOf(entries);
    // Building the sources can pause. If the generation moved on by then, a newer request owns the
    // queue, so this one leaves before touching any state.
    if (!self || (generation && generation_ != *generation)) co_return false;
    dropOnLeave_.clear();
    // Reset before the player is called, so that finding it set after an abort means holdAt ran
    // during this load.
    held_ = false;
    // Each source carries its entry: the player's list read back is these entries, which a queue
    // of thousands would otherwise take from the sources again at once.
    loadedFrom_ = sources;
    loadedEntries_ = entries;
    try {
        co_await player_->setAudioSources(sources, index, positionUs);
    } catch (const ks::PlayerError& error) {
        // A later load took over; the service may have gone while this one waited.
        if (error.code() == QLatin1String("abort")) co_return self && held_;
        ks::debugLog(QStringLiteral("nothing in the queue could be opened: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> PlayerService::holdAt(QueueEntryPtr entry, ks::Duration position) {
    // Set before any wait, so that a load cut short by the cue or stop below finds it when its
    // abort arrives.
    held_ = true;
    const QList<QueueEntryPtr> all = loaded();
    const auto found = std::find_if(all.begin(), all.end(), [&](const QueueEntryPtr& e) { return e->id == entry->id; });
    if (found == all.end()) {
        // The entry is no longer loaded, so there is no place to hold and the player is just
        // stopped.
        co_await player_->stop();
        co_return false;
    }
    QPointer<PlayerService> self(this);
    co_await player_->cue(static_cast<int>(found - all.begin()), position.count());
    if (!self) co_return false;
    Q_EMIT changed();
    co_return true;
}

// Returns nothing, and at most logs, where sourceOf would throw.
std::optional<QUrl> PlayerService::streamUriOf(const QueueEntryPtr& entry) const {
    if (!backend_ || !entry || !backend_->ownerOf(entry->track.id)) return std::nullopt;
    try {
        return backend_->streamUri(entry->track, entry->quality, entry->codec);
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("no stream address for a held entry: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

QCoro::Task<void> PlayerService::seek(ks::Duration position) {
    if (bookLoading()) co_return;
    // A completed player may still be set to play, and the seek could then start it again; pausing
    // first keeps it still at the new place.
    if (completed()) co_await player_->pause();
    co_await player_->seek(position.count());
    // Written directly because playback events do not move the noted place back to under one
    // second: a seek from 83 s to 0 would otherwise be saved as 83.
    if (!bookLoaded() && heard_) heardAt_ = position;
    if (audiobook_ && bookLoaded()) audiobook_->tellPaused(position, std::nullopt);
}

// Stops the player around an action on a file it may have open, then plays on. False means that
// neither the current nor the next entry uses the path, and that the action was not run.
QCoro::Task<bool> PlayerService::letGo(QString path, std::function<QCoro::Task<void>()> action) {
    const std::optional<int> index = at();
    const QList<QueueEntryPtr> all = loaded();
    if (!index || *index < 0 || *index >= all.size()) co_return false;
    QList<int> check{*index};
    if (repeat_ != RepeatMode::one) {
        // The next entry counts too. At index 2 of 3 with repeat all, entries 2 and 0 are checked;
        // with repeat one, just the current.
        if (*index + 1 < all.size()) check.append(*index + 1);
        else if (repeat_ == RepeatMode::all) check.append(0);
    }
    const bool plays = std::any_of(check.begin(), check.end(), [&](int i) { return all[i]->track.mediaKey == path; });
    if (!plays) co_return false;
    const bool wasPlaying = playing();
    co_await player_->stop();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        // Kept for later, since a handler cannot co_await: playback resumes and the change is
        // announced before the error goes on to the caller.
        failure = std::current_exception();
    }
    if (wasPlaying) {
        try {
            co_await player_->play();
        } catch (...) {
            // A failed resume is only logged, so it does not hide the result of the action.
            ks::debugLog(QStringLiteral("playback did not resume after a tag write: ") + ks::messageOf(std::current_exception()));
        }
    }
    Q_EMIT changed();
    if (failure) std::rethrow_exception(failure);
    co_return true;
}

// Asks the audio library by the source's address which codec it decodes. A missing and an empty
// answer both give nothing.
QCoro::Task<std::optional<QString>> PlayerService::decodedCodec() {
    const std::optional<int> index = at();
    const QList<ks::AudioSource> sequence = player_->sequence();
    if (!index || *index < 0 || *index >= sequence.size()) co_return std::nullopt;
    const QString uri = sequence[*index].uri;
    const QString name = QStringLiteral("audio-codec-name");
    const std::optional<QString> codecName = co_await aulo::AuloMevik::propertyOf(uri, name);
    if (!codecName || codecName->isEmpty()) co_return std::nullopt;
    co_return codecName;
}

} // namespace app
