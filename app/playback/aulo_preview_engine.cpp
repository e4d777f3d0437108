/*
 * Plays a preview through a player of its own, created by the first play; volume, source and start
 * go to it in that order, and its completion or a later failure comes back as `ended`.
 */
#include "app/playback/aulo_preview_engine.h"

#include "app/playback/local_player.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>

#include <atomic>

namespace app {

AuloPreviewEngine::AuloPreviewEngine(QObject* parent) : QObject(parent) {}

// Defined here because destroying the unique_ptr needs the complete LocalPlayer type, which the
// header only forward declares.
AuloPreviewEngine::~AuloPreviewEngine() = default;

LocalPlayer& AuloPreviewEngine::engine() {
    if (!player_) {
        // Shared by the whole process, so player names do not repeat: preview-1, then preview-2.
        static std::atomic<int> count{0};
        player_ = std::make_unique<LocalPlayer>(QStringLiteral("preview-%1").arg(++count));
        connect(player_.get(), &QueuePlayer::playerStateChanged, this, [this] {
            if (player_->processingState() == ks::ProcessingState::Completed) Q_EMIT ended();
        });
        connect(player_.get(), &QueuePlayer::playbackEventOccurred, this, [this](const ks::PlaybackEvent& event) {
            // A failure while the preview starts reaches the caller of play instead.
            if (starting_ == 0 && (event.errorCode || event.errorMessage)) Q_EMIT ended();
        });
    }
    return *player_;
}

QCoro::Task<void> AuloPreviewEngine::play(QString url, double volume) {
    LocalPlayer& player = engine();
    QPointer<AuloPreviewEngine> self(this);
    // A count rather than a flag, since plays can overlap: errors raise no `ended` until none is
    // starting any more.
    ++starting_;
    try {
        co_await player.setVolume(volume);
        const QList<ks::AudioSource> sources{ks::AudioSource::fromUri(url)};
        co_await player.setAudioSources(sources, 0, std::nullopt);
        co_await player.play();
    } catch (...) {
        if (self) --starting_;
        ks::debugLog(QStringLiteral("preview: ") + ks::messageOf(std::current_exception()));
        throw ks::Error(QStringLiteral("That preview could not be played."));
    }
    if (self) --starting_;
}

QCoro::Task<void> AuloPreviewEngine::stop() {
    if (player_) co_await player_->stop();
}

QCoro::Task<void> AuloPreviewEngine::setVolume(double volume) {
    if (player_) co_await player_->setVolume(volume);
}

QCoro::Task<void> AuloPreviewEngine::dispose() {
    if (!player_) co_return;
    // Cut first, so nothing the player reports while shutting down is passed on as `ended`.
    disconnect(player_.get(), nullptr, this, nullptr);
    co_await player_->dispose();
    player_.reset();
}

} // namespace app
