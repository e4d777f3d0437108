#include "app/playback/aulo_preview_engine.h"

#include "app/playback/local_player.h"

#include <atomic>

namespace app {

AuloPreviewEngine::AuloPreviewEngine(QObject* parent) : QObject(parent) {}

AuloPreviewEngine::~AuloPreviewEngine() = default;

LocalPlayer& AuloPreviewEngine::engine() {
    if (!player_) {
        static std::atomic<int> count{0};
        player_ = std::make_unique<LocalPlayer>(QStringLiteral("preview-%1").arg(++count));
        connect(player_.get(), &QueuePlayer::playerStateChanged, this, [this] {
            if (player_->processingState() == ks::ProcessingState::Completed) Q_EMIT ended();
        });
        connect(player_.get(), &QueuePlayer::playbackEventOccurred, this, [this](const ks::PlaybackEvent& event) {
            if (event.errorCode || event.errorMessage) Q_EMIT ended();
        });
    }
    return *player_;
}

QCoro::Task<void> AuloPreviewEngine::play(QString url, double volume) {
    LocalPlayer& player = engine();
    co_await player.setVolume(volume);
    const QList<ks::AudioSource> sources{ks::AudioSource::fromUri(url)};
    co_await player.setAudioSources(sources, 0, std::nullopt);
    auto start = [](AuloPreviewEngine* self, LocalPlayer* p) -> QCoro::Task<void> {
        try {
            co_await p->play();
        } catch (...) {
            Q_EMIT self->ended();
        }
    };
    start(this, &player);
}

QCoro::Task<void> AuloPreviewEngine::stop() {
    if (player_) co_await player_->stop();
}

QCoro::Task<void> AuloPreviewEngine::setVolume(double volume) {
    if (player_) co_await player_->setVolume(volume);
}

QCoro::Task<void> AuloPreviewEngine::dispose() {
    if (!player_) co_return;
    disconnect(player_.get(), nullptr, this, nullptr);
    co_await player_->dispose();
    player_.reset();
}

} // namespace app
