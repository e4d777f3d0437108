/*
 * Turns the player's current track into the texts and cover address that the bar binds to. Setting
 * the store tree looks up the player and app state and hands them to `setSources`, which listens
 * to both. Each of their notifications runs `refresh`, which rebuilds all the values from scratch
 * and signals only when one differs.
 */
#include "app/mini/mini_player_bar.h"

#include "app/playback/book_player.h"

#include "app/ui/library/books/book_now.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/ui/now_playing/bar/now_playing_art.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace app {

MiniPlayerBarModel::MiniPlayerBarModel(QObject* parent) : QObject(parent) {}

QObject* MiniPlayerBarModel::stores() const { return stores_.data(); }

void MiniPlayerBarModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    // Null or an object of another type is ignored, so the earlier tree and its sources stay in
    // place.
    if (!tree || tree == stores_) return;
    stores_ = tree;
    Q_EMIT storesChanged();
    setSources(tree->reachAs<PlayerService>("PlayerService"), tree->reachAs<AppState>("AppState"));
}

void MiniPlayerBarModel::setSources(PlayerService* player, AppState* state) {
    // Dropping the old connections first keeps a replaced player from triggering `refresh`, and
    // the same one set again from triggering it twice.
    if (player_) disconnect(player_, nullptr, this, nullptr);
    if (state_) disconnect(state_, nullptr, this, nullptr);
    player_ = player;
    state_ = state;
    if (player_) connect(player_, &PlayerService::changed, this, &MiniPlayerBarModel::refresh);
    if (state_) connect(state_, &AppState::changed, this, &MiniPlayerBarModel::refresh);
    refresh();
}

QVariant MiniPlayerBarModel::coverDecodeWidth() const {
    const int width = cover_.isEmpty() ? 0 : NowPlayingArt::artDecodeWidth(QUrl(cover_));
    // An invalid QVariant reaches QML as undefined, which stands for no known width.
    return width > 0 ? QVariant(width) : QVariant();
}

double MiniPlayerBarModel::playedFraction(double positionMs, double lengthMs) {
    const double length = std::floor(lengthMs);
    // Tested after flooring, so a length of 0.8 also gives 0; the negated form catches NaN too.
    // Position 1500.7 of 6000.9 gives 1500 / 6000 = 0.25.
    if (!(length > 0)) return 0;
    return std::clamp(std::floor(positionMs) / length, 0.0, 1.0);
}

void MiniPlayerBarModel::refresh() {
    bool hasTrack = false;
    QString title = nothingPlaying();
    QString line = idleLine();
    QString album;
    QString cover;
    if (player_) {
        const std::optional<ks::Track> track = player_->current();
        hasTrack = track.has_value();
        title = BookNow::nowTitle(*player_).value_or(nothingPlaying());
        // A non-empty book line wins over the artist; a blank artist leaves the idle line.
        if (const std::optional<QString> book = BookNow::nowBookLine(*player_); book && !book->isEmpty()) line = *book;
        else if (track && !track->artistName.trimmed().isEmpty()) line = track->artistName;
        const BookPlayer* books = player_->books();
        const bool bookPlays = books && books->book();
        if (track && !bookPlays && !track->albumTitle.trimmed().isEmpty()) album = track->albumTitle;
        if (track) {
            const CombinedBackend* library = state_ ? state_->library() : nullptr;
            if (const std::optional<QUrl> address = NowPlayingArt::artFor(library, track->thumb)) cover = address->toString();
        }
    }
    if (hasTrack == hasTrack_ && title == title_ && line == line_ && album == album_ && cover == cover_) return;
    // All fields are stored before the signal, so its receivers never read a mix of old and new.
    hasTrack_ = hasTrack;
    title_ = title;
    line_ = line;
    album_ = album;
    cover_ = cover;
    Q_EMIT changed();
}

} // namespace app
