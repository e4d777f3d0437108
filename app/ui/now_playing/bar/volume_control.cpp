/*
 * Carries the slider's volumes to the player through a LatestWins queue, remade for each player,
 * and passes the player's changed signal on as the model's own.
 */
#include "app/ui/now_playing/bar/volume_control.h"

#include "app/playback/player_service.h"
#include "ks_core/base/detached_task.h"

#include <algorithm>

namespace app {
VolumeControlModel::VolumeControlModel(QObject* parent)
    : QObject(parent), volumes_([](double) -> QCoro::Task<void> { co_return; }) {}

QObject* VolumeControlModel::service() const { return player_.data(); }

void VolumeControlModel::setService(QObject* service) { setPlayer(qobject_cast<PlayerService*>(service)); }

void VolumeControlModel::setPlayer(PlayerService* player) {
    if (player == player_) return;
    if (player_) disconnect(player_, nullptr, this, nullptr);
    player_ = player;
    // The task holds a guarded pointer, so a volume that comes up after the player is destroyed is
    // dropped.
    const QPointer<PlayerService> target = player;
    volumes_ = LatestWins<double>([target](double volume) -> QCoro::Task<void> {
        if (target) co_await target->setVolume(volume);
    });
    if (player_) connect(player_, &PlayerService::changed, this, &VolumeControlModel::changed);
    Q_EMIT changed();
}

// Without a player the volume is 0, so muted() is true.
double VolumeControlModel::volume() const { return player_ ? player_->volume() : 0.0; }

void VolumeControlModel::setVolume(double volume) {
    // Clamped to the range 0 to 1: 1.3 goes out as 1.0.
    if (player_) volumes_.push(std::clamp(volume, 0.0, 1.0));
}

void VolumeControlModel::toggleMute() {
    if (player_) ks::runDetached(player_->toggleMute(), QStringLiteral("mute: "));
}

} // namespace app
