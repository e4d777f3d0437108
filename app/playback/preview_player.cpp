/*
 * Runs one preview at a time on its own engine and coordinates it with the main player through the
 * service's change signal. Starting, stopping, the engine's end and a main player that starts
 * again all go through finish, which clears the state before it waits for the engine. A generation
 * number tells a suspended play that it was replaced, and resumeMain_ carries the debt of resuming
 * the main player.
 */
#include "app/playback/preview_player.h"

#include "app/playback/loudness_settings.h"
#include "app/playback/player_service.h"
#include "ks_core/base/log.h"

#include <QPointer>

namespace app {

PreviewPlayer::PreviewPlayer(PlayerService& service, QObject* parent) : QObject(parent), service_(service) {
    connect(&engine_, &AuloPreviewEngine::ended, this, [this] {
        // The object is passed as a parameter, not captured: the coroutine keeps its parameters,
        // while the closure is gone once this handler returns.
        auto run = [](PreviewPlayer* self) -> QCoro::Task<void> {
            try {
                co_await self->finish(true);
            } catch (const std::exception& error) {
                ks::debugLog(QStringLiteral("preview: ") + QString::fromUtf8(error.what()));
            }
        };
        run(this);
    });
    connect(&service_, &PlayerService::changed, this, &PreviewPlayer::mainChanged);
}

PreviewPlayer::~PreviewPlayer() = default;

double PreviewPlayer::volumeNow() const { return engineVolume(std::nullopt, service_.volume()); }

QCoro::Task<void> PreviewPlayer::play(QString key, Preview preview) {
    QPointer<PreviewPlayer> self(this);
    // finish clears the flag, so it is carried over. If preview A paused the main player, B finds
    // it paused already and would otherwise not resume it at the end.
    const bool resume = resumeMain_;
    co_await finish(false);
    if (!self) co_return;
    resumeMain_ = resume;
    const quint64 mine = ++generation_;
    key_ = key;
    preview_ = preview;
    loading_ = true;
    Q_EMIT changed();
    if (service_.playing()) {
        resumeMain_ = true;
        // Change signals during the pause, while a fade still counts as playing, would make
        // mainChanged end this preview.
        pausingMain_ = true;
        std::exception_ptr failure;
        try {
            co_await service_.pause();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        pausingMain_ = false;
        if (failure) std::rethrow_exception(failure);
    }
    const double volume = volumeNow();
    lastVolume_ = volume;
    std::exception_ptr failure;
    try {
        co_await engine_.play(preview.url, volume);
    } catch (...) {
        failure = std::current_exception();
    }
    // A later play or stop owns the state now, so even a failure of this attempt is dropped.
    if (!self || generation_ != mine || !preview_) co_return;
    if (failure) {
        co_await finish(true);
        std::rethrow_exception(failure);
    }
    loading_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> PreviewPlayer::stop() { co_await finish(true); }

QCoro::Task<void> PreviewPlayer::finish(bool resume) {
    const bool hadPreview = preview_.has_value();
    preview_.reset();
    key_.reset();
    loading_ = false;
    const bool resumeNow = resume && resumeMain_;
    // Taken and cleared before any suspension, so that overlapping calls resume the main player
    // once at most.
    resumeMain_ = false;
    if (!hadPreview) co_return;
    ++generation_;
    QPointer<PreviewPlayer> self(this);
    Q_EMIT changed();
    co_await engine_.stop();
    if (!self) co_return;
    // preview_ is already empty, so the change signal this causes is ignored by mainChanged.
    if (resumeNow) co_await service_.play();
}

void PreviewPlayer::mainChanged() {
    if (!preview_ || pausingMain_) return;
    if (service_.playing()) {
        // The main player runs already; nothing is left to resume.
        resumeMain_ = false;
        auto run = [](PreviewPlayer* self) -> QCoro::Task<void> {
            try {
                co_await self->finish(false);
            } catch (const std::exception& error) {
                ks::debugLog(QStringLiteral("preview: ") + QString::fromUtf8(error.what()));
            }
        };
        run(this);
        return;
    }
    const double volume = volumeNow();
    // The service signals many kinds of change; only a different volume reaches the engine.
    if (lastVolume_ == volume) return;
    lastVolume_ = volume;
    auto send = [](AuloPreviewEngine* engine, double v) -> QCoro::Task<void> {
        try {
            co_await engine->setVolume(v);
        } catch (const std::exception& error) {
            ks::debugLog(QStringLiteral("preview: ") + QString::fromUtf8(error.what()));
        }
    };
    send(&engine_, volume);
}

QCoro::Task<void> PreviewPlayer::dispose() {
    // Disconnected first, so that no signal starts a finish while the engine is being disposed of.
    disconnect(&service_, nullptr, this, nullptr);
    disconnect(&engine_, nullptr, this, nullptr);
    co_await engine_.dispose();
}

} // namespace app
