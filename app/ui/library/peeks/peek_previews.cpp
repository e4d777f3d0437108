/*
 * Remembers which preview addresses were started here and, on release, stops the player's current
 * one if it is among them.
 */
#include "app/ui/library/peeks/peek_previews.h"

#include "app/playback/preview_player.h"
#include "ks_core/base/detached_task.h"

#include <QTimer>

namespace app {

void PeekPreviews::started(PreviewPlayer& player, const QString& address) {
    player_ = &player;
    started_.insert(address);
}

void PeekPreviews::release() {
    if (!player_) return;
    const std::optional<QString> playing = player_->key();
    if (!playing || !started_.contains(*playing)) return;
    QPointer<PreviewPlayer> player = player_;
    const QString address = *playing;
    // The timer hangs on the player, since this object may be destroyed as soon as release()
    // returns; the callback therefore touches no member.
    QTimer::singleShot(0, player.data(), [player, address] {
        if (player && player->key() == address)
            ks::runDetached(player->stop(), QStringLiteral("preview stop failed: "));
    });
}

} // namespace app
