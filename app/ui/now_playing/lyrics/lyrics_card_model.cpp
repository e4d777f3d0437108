/*
 * Turns player changes into requests to the lyrics service, and the service's state into the
 * values QML draws. A player change goes through show to showNow, which hands the service the
 * current track; the service's changed signal then runs rebuild, which works out the body,
 * message, follower and footer and announces them with one bodyChanged. The player is followed
 * only between begin and end, and begin needs both a service and a player, set in either order.
 * The add, paste and remove flows work on the track the service shows, not on the player's current
 * one.
 */
#include "app/ui/now_playing/lyrics/lyrics_card_model.h"

#include "app/core/lyrics/lyrics_service.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/theme/fx_theme.h"
#include "app/theme/fx_theme_qml.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/now_playing/lyrics/lyrics_dialogs.h"
#include "app/ui/now_playing/lyrics/lyrics_flows.h"
#include "app/ui/now_playing/lyrics/lyrics_line_style.h"
#include "app/ui/now_playing/lyrics/synced_lyrics_model.h"
#include "app/ui/shell/frame/toast_host.h"
#include "ks_core/base/detached_task.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>
#include <QTimer>

namespace app {
namespace {

// Joins the text of the lines and leaves their timing out: lines "a" and "b" give "a\nb", with no
// newline at the end. An empty line stays as a blank one.
QString linesText(const ks::Lyrics& lyrics) {
    QStringList lines;
    lines.reserve(lyrics.lines.size());
    for (const ks::LyricLine& line : lyrics.lines) lines.append(line.text);
    return lines.join(QLatin1Char('\n'));
}

// The service pointer and the track are taken by value because the coroutine outlives the caller's
// arguments once it suspends. When the service is already gone, answer is not called at all.
QCoro::Task<void> askRemovable(QPointer<LyricsService> service, ks::Track track,
                               std::function<void(bool)> answer) {
    if (!service) co_return;
    const bool removable = co_await service->canRemove(track);
    answer(removable);
}

} // namespace

LyricsCardModel::LyricsCardModel(QObject* parent) : QObject(parent) {}

// The flag is cleared before anything else: an answer from checkRemovable that is still on its way
// holds a copy of alive_ and must not touch the card after this.
LyricsCardModel::~LyricsCardModel() {
    *alive_ = false;
    end();
}

QObject* LyricsCardModel::lyrics() const { return service_.data(); }

void LyricsCardModel::setLyrics(QObject* lyrics) { setService(qobject_cast<LyricsService*>(lyrics)); }

// The order matters: end() has to run while service_ is still the old one, as it releases that
// service, and begin() only after the new one is in place. The rebuild then draws the new
// service's state, or "idle" when there is none.
void LyricsCardModel::setService(LyricsService* service) {
    if (service == service_) return;
    end();
    if (service_) disconnect(service_, nullptr, this, nullptr);
    service_ = service;
    // The body is drawn anew whenever the service's state changes.
    if (service_) connect(service_, &LyricsService::changed, this, &LyricsCardModel::rebuild);
    begin();
    rebuild();
    Q_EMIT lyricsChanged();
}

QObject* LyricsCardModel::stores() const { return stores_.data(); }

void LyricsCardModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    // Without a tree, the state and player taken from an earlier one stay in use.
    if (tree) {
        setAppState(qobject_cast<AppState*>(tree->reach(QStringLiteral("AppState"))));
        setPlayer(qobject_cast<PlayerService*>(tree->reach(QStringLiteral("PlayerService"))));
    }
    Q_EMIT storesChanged();
}

void LyricsCardModel::setPlayer(PlayerService* player) {
    if (player == player_) return;
    end();
    player_ = player;
    begin();
}

void LyricsCardModel::setAppState(AppState* state) {
    if (state == state_) return;
    if (state_) disconnect(state_, nullptr, this, nullptr);
    state_ = state;
    // The names of the sources show in the texts.
    if (state_) connect(state_, &AppState::changed, this, &LyricsCardModel::rebuild);
    // The library is asked for again at each use, through a guarded pointer, so a library the
    // state has replaced is picked up and a destroyed state counts as no library.
    QPointer<AppState> held = state;
    setLibrary([held]() -> CombinedBackend* { return held ? held->library() : nullptr; });
}

// A later setAppState with a different state puts its own function in place of this one.
void LyricsCardModel::setLibrary(std::function<CombinedBackend*()> library) {
    library_ = std::move(library);
    rebuild();
}

void LyricsCardModel::setAnchor(QQuickItem* anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    // The dialogs belong to one anchor's window, so a new anchor needs new ones; without an anchor
    // there are none.
    delete dialogs_;
    dialogs_ = anchor ? new LyricsDialogs(anchor, this) : nullptr;
    Q_EMIT anchorChanged();
}

QObject* LyricsCardModel::toasts() const { return toasts_.data(); }

void LyricsCardModel::setToasts(QObject* toasts) {
    auto* host = qobject_cast<ToastHost*>(toasts);
    if (host == toasts_) return;
    toasts_ = host;
    Q_EMIT toastsChanged();
}

void LyricsCardModel::setOnScreen(bool shown) {
    if (shown == onScreen_) return;
    onScreen_ = shown;
    Q_EMIT onScreenChanged();
    // A hidden card lets its lookup go; shown again, it shows the track anew.
    if (!shown && service_) service_->release();
    // After hiding, this comes to nothing, since showNow returns while the card is off screen.
    showSoon();
}

void LyricsCardModel::setFocusOnOpen(bool focus) {
    if (focusLeft_ || focus == focusFlag_) return;
    focusFlag_ = focus;
    Q_EMIT focusChanged();
}

// The mark is set even if the card did not want the focus, and it is never taken back: from here
// on setFocusOnOpen is ignored for the life of the model.
void LyricsCardModel::focusLeft() {
    focusLeft_ = true;
    if (!focusFlag_) return;
    focusFlag_ = false;
    Q_EMIT focusChanged();
}

// Called by both setService and setPlayer; the call that finds both present starts the card, and
// further calls do nothing until end() has run.
void LyricsCardModel::begin() {
    if (started_ || !service_ || !player_) return;
    started_ = true;
    connect(player_, &PlayerService::changed, this, &LyricsCardModel::show);
    connect(&player_->castable(), &QueuePlayer::positionChanged, this, &LyricsCardModel::prefetchNext);
    showSoon();
}

// Undoes begin() and does nothing if the card was not started. Both pointers are checked because
// either object may have been destroyed in the meantime.
void LyricsCardModel::end() {
    if (!started_) return;
    started_ = false;
    if (player_) {
        disconnect(player_, nullptr, this, nullptr);
        disconnect(&player_->castable(), nullptr, this, nullptr);
    }
    if (service_) service_->release();
}

void LyricsCardModel::show() {
    // A burst of player changes in one turn of the event loop gives one show.
    if (showScheduled_) return;
    showScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before showNow runs, so that a player change arriving during it queues
            // another show instead of being swallowed.
            showScheduled_ = false;
            showNow();
        },
        Qt::QueuedConnection);
}

// Waits for the event loop, so that setters called in a row have all taken effect first. showNow
// checks its conditions when it runs, so an end() in between cancels the show.
void LyricsCardModel::showSoon() { QTimer::singleShot(0, this, &LyricsCardModel::showNow); }

void LyricsCardModel::showNow() {
    if (!started_ || !onScreen_) return;
    const QueueEntryPtr entry = player_->currentEntry();
    const std::optional<qint64> id = entry ? std::optional(entry->id) : std::nullopt;
    // The queue entry's id is compared, not the track's. A different entry allows one new look
    // ahead; a mere change of volume or pause on the same entry does not.
    if (lastEntry_ != id) {
        lastEntry_ = id;
        prefetched_ = false;
    }
    service_->show(entry ? std::optional(entry->track) : std::nullopt);
}

void LyricsCardModel::prefetchNext(qint64 positionUs) {
    // Positions are in microseconds: 9,999,999 returns here and 10,000,000 goes on. A seek past
    // the mark counts as well.
    if (!started_ || prefetched_ || !onScreen_ || positionUs < prefetchAfterUs) return;
    if (!player_->currentEntry()) return;
    // Once per entry, the first time it passes 10 s while the card shows.
    prefetched_ = true;
    // The flag above is already set, so an entry with nothing after it is not tried again at the
    // next position change.
    if (const QueueEntryPtr next = player_->nextEntry())
        ks::runDetached(service_->prefetch(next->track), QStringLiteral("lyrics: looking ahead failed: "));
}

// The track whose lyrics are drawn. It can differ from the player's for a moment, while a show is
// still waiting in the event loop.
std::optional<ks::Track> LyricsCardModel::shownTrack() const {
    return service_ ? service_->track() : std::nullopt;
}

std::optional<QString> LyricsCardModel::serverName(const std::optional<ks::Track>& track) const {
    if (!track) return std::nullopt;
    return serverOf(library_ ? library_() : nullptr, *track);
}

// Everything is worked out in locals first and stored together at the end, so that QML, reading on
// bodyChanged, sees a body, message and text that belong together.
void LyricsCardModel::rebuild() {
    const LyricsState::Ptr state = service_ ? service_->state() : LyricsState::idle();
    const std::optional<ks::Track> track = shownTrack();
    const std::optional<QString> server = serverName(track);
    const QString trackId = track ? track->id : QString();
    LyricsMessage message;
    QString body;
    QString plain;
    std::optional<ks::Lyrics> found;
    switch (state->kind) {
    case LyricsState::Kind::idle: body = QStringLiteral("idle"); break;
    case LyricsState::Kind::loading:
        body = QStringLiteral("loading");
        message.illustration = true;
        break;
    case LyricsState::Kind::found:
        found = state->lyrics;
        // Tested before the empty check, since an instrumental track may well have no lines and
        // must not be reported as "none".
        if (found->instrumental) {
            body = QStringLiteral("instrumental");
            message.title = QStringLiteral("Instrumental");
        } else if (found->lines.isEmpty()) {
            body = QStringLiteral("none");
            // An empty answer reads like no answer, but without the online search button. As found
            // is set, the footer still shows under it.
            message = noneMessage(server, OnlineSearch::unavailable);
        } else if (found->synced) {
            body = QStringLiteral("synced");
        } else {
            body = QStringLiteral("plain");
            plain = linesText(*found);
        }
        break;
    case LyricsState::Kind::none:
        body = QStringLiteral("none");
        message = noneMessage(server, state->online);
        break;
    case LyricsState::Kind::failed:
        body = QStringLiteral("failed");
        message = failureMessage(state->error, server);
        break;
    }

    // The follower and the footer are made anew for each new answer; the same answer keeps them.
    if (body == QStringLiteral("synced")) {
        // The track id is part of the key, so two tracks with the same words still get a follower
        // each, made with their own duration.
        const std::pair<QString, ks::Lyrics> key{trackId, *found};
        if (!follower_ || followerKey_ != key) {
            // Deleted later rather than at once, because QML may still be bound to the old
            // follower until bodyChanged gives it the new one.
            if (follower_) follower_->deleteLater();
            follower_ = new SyncedLyricsModel(*found, track ? track->duration : ks::Duration(0),
                                              [this] { return focusFlag_; }, player_, ks::Clock::system(), this);
            followerKey_ = key;
        }
    } else if (follower_) {
        follower_->deleteLater();
        follower_ = nullptr;
        followerKey_.reset();
    }
    if (found) {
        const std::pair<QString, ks::Lyrics> key{trackId, *found};
        // Set on each rebuild, outside the key check, because the source's name can change while
        // the lyrics stay the same.
        attribution_ = attributionOf(*found, server);
        if (footerKey_ != key) {
            footerKey_ = key;
            footerLyrics_ = found;
            footerTrack_ = track;
            // The old answer belonged to other lyrics, so the remove entry goes away until the
            // service has answered for these.
            if (removable_) {
                removable_ = false;
                Q_EMIT removableChanged();
            }
            checkRemovable();
        }
    } else {
        // With the key gone, the same lyrics coming back after a reload are asked about again.
        footerKey_.reset();
        footerLyrics_.reset();
        footerTrack_.reset();
        attribution_.clear();
    }
    body_ = body;
    message_ = message;
    plainText_ = plain;
    Q_EMIT bodyChanged();
}

void LyricsCardModel::checkRemovable() {
    // Each question takes a new number, even when nothing can be asked, which voids the earlier
    // ones. If question 4 has been put, a late answer to question 3 is dropped.
    const quint64 ticket = ++footerTicket_;
    if (!footerTrack_ || !service_) return;
    const std::shared_ptr<bool> alive = alive_;
    std::function<void(bool)> answer = [this, alive, ticket](bool removable) {
        if (!*alive || ticket != footerTicket_ || removable == removable_) return;
        removable_ = removable;
        Q_EMIT removableChanged();
    };
    ks::runDetached(askRemovable(service_, *footerTrack_, std::move(answer)),
                    QStringLiteral("lyrics: asking whether lyrics can be removed failed: "));
}

QVariantList LyricsCardModel::actions() const {
    QVariantList shown;
    // The id is what QML hands back to run().
    for (LyricsCardAction action : message_.actions)
        shown.append(QVariantMap{{QStringLiteral("id"), toString(action)}, {QStringLiteral("label"), labelOf(action)}});
    return shown;
}

bool LyricsCardModel::notSynced() const {
    return footerLyrics_ && !footerLyrics_->synced && !footerLyrics_->instrumental;
}

QVariantMap LyricsCardModel::plainStyle() const {
    const FxTheme& theme = FxTheme::standard();
    return FxThemeQml::styleMap(lyricsLineStyle(theme, theme.colors().text, 500, 18));
}

QList<FxMenuEntry> LyricsCardModel::footerEntries() {
    // A menu can outlive the card, so its taps go through a guarded pointer and do nothing once
    // the card is gone.
    QPointer<LyricsCardModel> card = this;
    const auto tap = [card](void (LyricsCardModel::*action)()) {
        return [card, action] {
            if (card) (card->*action)();
        };
    };
    QList<FxMenuEntry> entries;
    FxMenuEntry replace;
    replace.label = QStringLiteral("Replace…");
    // Holds tap by value, as the submenu may be built after this method has returned.
    replace.submenu = [tap] {
        FxMenuEntry file;
        file.label = labelOf(LyricsCardAction::addFile);
        file.onTap = tap(&LyricsCardModel::addFile);
        FxMenuEntry paste;
        paste.label = labelOf(LyricsCardAction::paste);
        paste.onTap = tap(&LyricsCardModel::paste);
        return QList<FxMenuEntry>{file, paste};
    };
    entries.append(replace);
    if (removable_) {
        FxMenuEntry remove;
        remove.label = QStringLiteral("Remove lyrics I added");
        remove.onTap = tap(&LyricsCardModel::remove);
        entries.append(remove);
    }
    // Lyrics the user added give Replace, Remove, a divider and Copy; an instrumental answer
    // without lines, not removable, gives Replace alone.
    if (footerLyrics_ && !footerLyrics_->lines.isEmpty()) {
        entries.append(FxMenuEntry::dividerLine());
        FxMenuEntry copy;
        copy.label = QStringLiteral("Copy lyrics");
        copy.onTap = tap(&LyricsCardModel::copyLyrics);
        entries.append(copy);
    }
    return entries;
}

QJSValue LyricsCardModel::footerMenu() {
    QJSEngine* engine = qjsEngine(this);
    // A card made in C++ and not known to a QML engine has none, and gets an undefined value.
    if (!engine) return QJSValue();
    return FxMenuScript::toScript(*engine, footerEntries());
}

// An unknown id is ignored, as are retry and searchOnline without a service.
void LyricsCardModel::run(const QString& action) {
    if (action == toString(LyricsCardAction::addFile)) addFile();
    else if (action == toString(LyricsCardAction::paste)) paste();
    else if (action == toString(LyricsCardAction::retry) && service_) service_->retry();
    else if (action == toString(LyricsCardAction::searchOnline) && service_) service_->searchOnline();
}

LyricsFlowView LyricsCardModel::flowView() const {
    // Looked up now, so that a result still shows once the card has gone.
    QPointer<ToastHost> host = toasts_;
    return LyricsFlowView{dialogs_, [host](const QString& text) {
                              if (!host) return;
                              host->hideCurrent();
                              host->showText(text);
                          }};
}

void LyricsCardModel::addFile() {
    if (const std::optional<ks::Track> track = shownTrack())
        ks::runDetached(addLyricsFromFile(flowView(), service_, *track), QStringLiteral("lyrics: adding a file failed: "));
}

void LyricsCardModel::paste() {
    if (const std::optional<ks::Track> track = shownTrack())
        ks::runDetached(pasteLyrics(flowView(), service_, *track, serverName(track)),
                        QStringLiteral("lyrics: pasting failed: "));
}

void LyricsCardModel::remove() {
    if (const std::optional<ks::Track> track = shownTrack())
        ks::runDetached(removeAddedLyrics(flowView(), service_, *track), QStringLiteral("lyrics: removing failed: "));
}

void LyricsCardModel::copyLyrics() {
    // Taken from the footer's lyrics, because plainText_ is empty while synced lyrics show.
    if (!footerLyrics_ || footerLyrics_->lines.isEmpty()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(linesText(*footerLyrics_));
    say(QStringLiteral("Lyrics copied"), copiedToastMs);
}

void LyricsCardModel::say(const QString& text, qint64 durationMs) {
    if (!toasts_) return;
    toasts_->hideCurrent();
    toasts_->showText(text, durationMs);
}

} // namespace app
