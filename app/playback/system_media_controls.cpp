/*
 * Links the player service with the desktop's media controls in both directions. Presses, seeks
 * and volume requests start operations of the service, while its change and position signals push
 * names, cover, playing state, rate, volume and timeline out. None of this runs until
 * attachWindows has obtained a controls object. The shown id and signature record what the desktop
 * was last told, which avoids repeated metadata and lets a late cover copy notice that it is
 * outdated.
 */
#include "app/playback/system_media_controls.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>

#include <exception>

namespace app {

namespace {

qint64 msOf(ks::Duration duration) { return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count(); }

// Each press runs one operation of the service without waiting for it.
void press(QCoro::Task<void> task) { ks::runDetached(std::move(task), QStringLiteral("media controls: ")); }

} // namespace

// Turns any exception of the platform into a debug line and false, so that a caller can go on
// without media controls.
bool SystemMediaControls::initialize() {
    try {
        platform::MediaControls::initialize();
        return true;
    } catch (...) {
        ks::debugLog(QStringLiteral("SMTC init failed: ") + ks::messageOf(std::current_exception()));
        return false;
    }
}

SystemMediaControls::SystemMediaControls(PlayerService& service, QObject* parent, const QString& coverFolder)
    : QObject(parent), service_(service), covers_(coverFolder) {}

SystemMediaControls::~SystemMediaControls() = default;

// `make`, when given, replaces the platform's own factory. After an exception or a null result
// nothing is connected. Call it once: a second success would connect the service's signals again
// and run each handler twice per signal.
void SystemMediaControls::attachWindows(const Make& make) {
    try {
        controls_ = make ? make() : platform::MediaControls::create();
    } catch (...) {
        ks::debugLog(QStringLiteral("SMTC unavailable: ") + ks::messageOf(std::current_exception()));
        return;
    }
    if (!controls_) return;
    connect(controls_.get(), &platform::MediaControls::pressed, this, &SystemMediaControls::onPressed);
    connect(controls_.get(), &platform::MediaControls::positionRequested, this, [this](qint64 ms) {
        press(service_.seek(std::chrono::milliseconds(ms)));
    });
    connect(controls_.get(), &platform::MediaControls::volumeRequested, this, [this](double volume) {
        press(service_.setVolume(volume));
    });
    connect(&service_.castable(), &QueuePlayer::positionChanged, this, &SystemMediaControls::onPosition);
    connect(&service_, &PlayerService::changed, this, &SystemMediaControls::onChange);
    // Only the volume is sent right away; names and playing state follow with the next change of
    // the service.
    controls_->setVolume(service_.volume());
}

void SystemMediaControls::onPressed(platform::MediaControls::Button button) {
    using B = platform::MediaControls::Button;
    // Stop does the same as pause. The buttons without an operation are listed instead of caught
    // by a default, so that a compiler can warn when the enum gains a value.
    switch (button) {
    case B::play: press(service_.play()); break;
    case B::pause:
    case B::stop: press(service_.pause()); break;
    case B::next: press(service_.next()); break;
    case B::previous: press(service_.previous()); break;
    case B::fastForward:
    case B::rewind:
    case B::record:
    case B::channelUp:
    case B::channelDown: break;
    }
}

void SystemMediaControls::onPosition() {
    if (!controls_) return;
    const std::optional<ks::Track> track = service_.current();
    if (!track) return;
    // The new entry's first positions may come before the service tells of the change: its
    // metadata goes first, so that the timeline never belongs to the track shown before.
    if (shownId_ && *shownId_ != track->id) onChange();
    // The end and the furthest seek position are both the track's full length, so the desktop may
    // offer a seek to anywhere in it.
    const qint64 length = msOf(track->duration);
    platform::MediaControls::Timeline timeline;
    timeline.endMs = length;
    timeline.positionMs = msOf(service_.positionNow());
    timeline.maxSeekMs = length;
    controls_->setTimeline(timeline);
}

// An open book goes before the service's current track. Its chapter title is used only with at
// least two chapters and a valid index: index 3 of 12 shows the fourth chapter's title, while a
// book with one chapter shows its own. With neither book nor track all names stay empty.
SystemMediaControls::Names SystemMediaControls::namesNow() const {
    Names names;
    if (books_ && books_->book()) {
        const Book& book = *books_->book();
        const QList<Chapter> chapters = books_->chapters();
        const std::optional<int> chapter = books_->chapterIndex();
        names.title = chapters.size() >= 2 && chapter && *chapter >= 0 && *chapter < chapters.size()
                          ? chapters[*chapter].title
                          : book.title;
        names.artist = book.author;
        names.album = book.title;
        names.albumArtist = book.author;
        return names;
    }
    const std::optional<ks::Track> track = service_.current();
    if (!track) return names;
    names.title = track->title;
    names.artist = track->artistName;
    names.album = track->albumTitle;
    names.albumArtist = track->albumArtist.value_or(track->artistName);
    return names;
}

// Brings the desktop up to date with the service. Volume and, with a track, rate are passed on at
// each call; metadata and playing state only when they differ from what was last sent. It may
// therefore be called at any time, as onPosition does.
void SystemMediaControls::onChange() {
    if (!controls_) return;
    // Comes before the track check, so that the volume stays right while nothing is loaded.
    controls_->setVolume(service_.volume());
    const std::optional<ks::Track> track = service_.current();
    const bool playing = service_.playing();
    if (!track) {
        // The controls are switched off once, when the last shown track goes. Clearing the id
        // makes any later track count as new, even the same one with an equal signature, and so
        // switches them on again.
        if (shownId_) {
            shownId_.reset();
            controls_->setEnabled(false);
        }
        return;
    }
    controls_->setRate(service_.player().speed());
    const Names names = namesNow();
    // The names belong to the signature because a book can move to another chapter while the track
    // id stays the same. The null character keeps the fields apart: "ab" and "c" do not join to
    // the same text as "a" and "bc".
    const QString signature = QStringList{names.title, names.artist, names.album, names.albumArtist,
                                          track->thumb.value_or(QString())}
                                  .join(QChar(0));
    if (shownId_ != track->id || shownSignature_ != signature) {
        // Both values must be stored before the cover copy starts, since showCopiedCover compares
        // against them when it is done.
        shownId_ = track->id;
        shownSignature_ = signature;
        if (!controls_->isEnabled()) controls_->setEnabled(true);
        platform::MediaControls::Metadata metadata;
        metadata.trackId = track->id;
        metadata.title = names.title;
        metadata.artist = names.artist;
        metadata.album = names.album;
        metadata.albumArtist = names.albumArtist;
        metadata.lengthMs = msOf(track->duration);
        std::optional<QUrl> art;
        if (CombinedBackend* backend = service_.backend(); backend && track->thumb)
            art = backend->imageUri(*track->thumb, 300);
        // A server's address never goes to the desktop: its query holds the login or the token.
        if (art && art->isLocalFile()) metadata.artUrl = art->toString(QUrl::FullyEncoded);
        controls_->setMetadata(metadata);
        // The metadata has already gone out without a cover, so names appear at once and do not
        // wait for the copy. `art` is set only when the track has a thumb, which makes reading it
        // here valid.
        if (art && !art->isLocalFile())
            ks::runDetached(showCopiedCover(*art, *track->thumb, metadata, signature), QStringLiteral("media controls: "));
    }
    if (lastPlaying_ != playing) {
        lastPlaying_ = playing;
        controls_->setPlaying(playing);
    }
}

// Takes everything by value, because the caller's variables are gone when the copy completes.
// `metadata` and `signature` are a snapshot of what was shown at the start: if the player moved
// from one track to the next meanwhile, the ids differ and the old cover is dropped.
QCoro::Task<void> SystemMediaControls::showCopiedCover(QUrl source, QString key,
                                                      platform::MediaControls::Metadata metadata, QString signature) {
    // Becomes null if the object is destroyed during the wait, and so must be tested before any
    // member is read.
    QPointer<SystemMediaControls> self(this);
    QCoro::Task<std::optional<QUrl>> copying = covers_.localUrlOf(std::move(source), std::move(key));
    const std::optional<QUrl> local = co_await copying;
    // No copy also when the controls are being destroyed: nothing of them is touched then.
    if (!local || !self || !controls_) co_return;
    // Another track, or other names or another cover, may be shown by now.
    if (shownId_ != metadata.trackId || shownSignature_ != signature || !controls_->isEnabled()) co_return;
    // The full record is sent a second time, changed only by the address of the local copy.
    metadata.artUrl = local->toString(QUrl::FullyEncoded);
    controls_->setMetadata(metadata);
}

} // namespace app
