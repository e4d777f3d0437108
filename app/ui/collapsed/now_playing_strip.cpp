#include "app/ui/collapsed/now_playing_strip.h"

#include "app/commands/app_command.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/state/app_state.h"
#include "app/state/ratings_store.h"
#include "app/store_tree.h"
#include "app/ui/fx/credit_lines.h"
#include "app/ui/library/book_now.h"
#include "ks_core/base/detached_task.h"

namespace app {

NowPlayingStripModel::NowPlayingStripModel(QObject* parent) : QObject(parent) {}

QObject* NowPlayingStripModel::stores() const { return stores_.data(); }

void NowPlayingStripModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (!tree || tree == stores_) return;
    for (QObject* old : std::initializer_list<QObject*>{player_, settings_, state_, ratings_})
        if (old) disconnect(old, nullptr, this, nullptr);
    stores_ = tree;
    player_ = tree->reachAs<PlayerService>("PlayerService");
    settings_ = tree->reachAs<AppSettings>("AppSettings");
    state_ = tree->reachAs<AppState>("AppState");
    ratings_ = tree->reachAs<RatingsStore>("RatingsStore");
    for (QObject* object : std::initializer_list<QObject*>{player_, settings_, state_, ratings_})
        if (object) connect(object, SIGNAL(changed()), this, SLOT(storeChanged()));
    Q_EMIT storesChanged();
    refresh();
}

void NowPlayingStripModel::storeChanged() { refresh(); }

NowPlayingStripModel::Shown NowPlayingStripModel::read() const {
    Shown s;
    if (settings_) s.starsSetting = settings_->playbarStars();
    s.playing = player_ && player_->playing();
    s.playTip = commandTip(s.playing ? QStringLiteral("Pause") : QStringLiteral("Play"), QStringLiteral("playback.playPause"),
                           settings_ ? settings_->keymap() : Keymap());
    if (!player_ || !player_->currentEntry()) return s;
    const ks::Track& track = player_->currentEntry()->track;
    s.entry = true;
    s.book = player_->audiobookLoaded();
    s.trackId = track.id;
    s.title = BookNow::nowTitle(*player_).value_or(track.title);
    if (s.book) {
        s.line = BookNow::nowBookLine(*player_).value_or(QString());
    } else {
        s.line = creditSpansPlain(trackCreditSpans(track));
        if (s.line.isEmpty()) s.line = track.artistName;
        s.rating = ratings_ ? ratings_->ratingOf(track.id, track.rating) : track.rating.value_or(0);
    }
    CombinedBackend* library = state_ ? state_->library() : nullptr;
    if (library && track.thumb && !track.thumb->isEmpty())
        if (const std::optional<QUrl> cover = library->imageUri(*track.thumb, coverSize)) s.cover = cover->toString();
    return s;
}

void NowPlayingStripModel::refresh() {
    Shown next = read();
    if (next == shown_) return;
    shown_ = std::move(next);
    Q_EMIT changed();
}

QString NowPlayingStripModel::playTip() const { return shown_.playTip; }

void NowPlayingStripModel::toggle() {
    if (player_) ks::runDetached(player_->toggle(), QStringLiteral("play or pause: "));
}

void NowPlayingStripModel::next() {
    if (player_ && player_->currentEntry()) ks::runDetached(player_->next(), QStringLiteral("next track: "));
}

} // namespace app
