/*
 * Condenses the stores into one snapshot of what the strip draws, which the property getters read.
 * A change in a followed store ends in refresh, which builds a new snapshot and announces it only
 * if it differs from the last. Playback commands go straight to the player, and their effect comes
 * back through its change signal.
 */
#include "app/ui/collapsed/now_playing_strip.h"

#include "app/commands/app_command.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/ratings_store.h"
#include "app/start/store_tree.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/library/books/book_now.h"
#include "ks_core/base/detached_task.h"

namespace app {

NowPlayingStripModel::NowPlayingStripModel(QObject* parent) : QObject(parent) {}

QObject* NowPlayingStripModel::stores() const { return stores_.data(); }

void NowPlayingStripModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    // Null or an object of another type is ignored, so the tree already followed stays in use.
    if (!tree || tree == stores_) return;
    stores_ = tree;
    now_.follow(*tree, this);
    Q_EMIT storesChanged();
    refresh();
}

void NowPlayingStripModel::storeChanged() { refresh(); }

NowPlayingStripModel::Shown NowPlayingStripModel::read() const {
    Shown s;
    if (now_.settings) s.starsSetting = now_.settings->playbarStars();
    s.playing = now_.player && now_.player->playing();
    // Filled in before the entry check, so the button has its tip with nothing loaded. Without
    // settings the shortcut comes from a default keymap.
    s.playTip = commandTip(s.playing ? QStringLiteral("Pause") : QStringLiteral("Play"), QStringLiteral("playback.playPause"),
                           now_.settings ? now_.settings->keymap() : Keymap());
    if (!now_.player || !now_.player->currentEntry()) return s;
    const ks::Track& track = now_.player->currentEntry()->track;
    s.entry = true;
    s.book = now_.player->audiobookLoaded();
    s.trackId = track.id;
    s.title = BookNow::nowTitle(*now_.player).value_or(track.title);
    if (s.book) {
        s.line = BookNow::nowBookLine(*now_.player).value_or(QString());
    } else {
        s.line = creditSpansPlain(trackCreditSpans(track));
        if (s.line.isEmpty()) s.line = track.artistName;
        // Without a ratings store the track's own rating counts, and an unrated track gives 0. A
        // book keeps the default 0.
        s.rating = now_.ratings ? now_.ratings->ratingOf(track.id, track.rating) : track.rating.value_or(0);
    }
    CombinedBackend* library = now_.state ? now_.state->library() : nullptr;
    if (library && track.thumb && !track.thumb->isEmpty())
        if (const std::optional<QUrl> cover = library->imageUri(*track.thumb, coverSize)) s.cover = cover->toString();
    return s;
}

void NowPlayingStripModel::refresh() {
    Shown next = read();
    if (next == shown_) return;
    // Stored before the signal, because handlers read the new values through the getters.
    shown_ = std::move(next);
    Q_EMIT changed();
}

QString NowPlayingStripModel::playTip() const { return shown_.playTip; }

void NowPlayingStripModel::toggle() {
    // Needs only a player, whereas next() also needs a current entry.
    if (now_.player) ks::runDetached(now_.player->toggle(), QStringLiteral("play or pause: "));
}

void NowPlayingStripModel::next() {
    if (now_.player && now_.player->currentEntry()) ks::runDetached(now_.player->next(), QStringLiteral("next track: "));
}

} // namespace app
