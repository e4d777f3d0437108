/*
 * Loads one picture, holds it in the image cache once decoded, and lets it go on a new hold, a
 * release or destruction. Each hold is known by its own OneShot: the load callback and `ready`
 * compare it with `pending_` to see whether they are still current. They also share `alive_`,
 * which they check before touching a member.
 */
#include "app/ui/now_playing/bar/held_art.h"

#include "app/ui/fx/art/fx_art_images.h"
#include "ks_core/base/clock_wait.h"

namespace app {

HeldArt::HeldArt(FxArtImages& images) : images_(images) {}

// The flag drops before release signals, so a `ready` woken by it sees that the holder is gone.
HeldArt::~HeldArt() {
    *alive_ = false;
    release();
}

bool HeldArt::pending() const { return pending_ && !pending_->signalled(); }

void HeldArt::hold(const std::optional<QUrl>& address, int decodeWidth) {
    if (address == address_ && decodeWidth == decodeWidth_) return;
    release();
    if (!address) return;
    address_ = address;
    decodeWidth_ = decodeWidth;
    auto pending = std::make_shared<ks::OneShot>();
    // Set before the load, so that even a callback run at once finds its hold current.
    pending_ = pending;
    const FxArtImages::Key key{*address, decodeWidth};
    const std::shared_ptr<bool> alive = alive_;
    images_.load(key, [this, alive, pending, key](const QImage& image, const QString&) {
        // A newer hold, a release or the holder's end came first: nothing is kept.
        if (!*alive || pending_ != pending) return;
        if (!image.isNull()) {
            images_.hold(key, image);
            holding_ = true;
        }
        pending->signal();
    });
}

void HeldArt::release() {
    // The key must be rebuilt before the address and width are reset.
    if (holding_ && address_) images_.release({*address_, decodeWidth_});
    holding_ = false;
    address_.reset();
    decodeWidth_ = 0;
    // Wakes waiters, which would otherwise sit until their limit.
    if (pending_) pending_->signal();
    pending_.reset();
}

QCoro::Task<void> HeldArt::ready(ks::Clock& clock, qint64 limitMs) {
    // One deadline covers all holds: with a limit of 500 ms, a hold replaced after 200 leaves 300
    // for the next.
    const qint64 until = clock.monotonicMs() + limitMs;
    const std::shared_ptr<bool> alive = alive_;
    while (*alive && pending()) {
        const std::shared_ptr<ks::OneShot> waited = pending_;
        const qint64 left = until - clock.monotonicMs();
        if (left <= 0) co_return;
        co_await ks::OneShot::wait(waited, clock, left);
        // A newer hold replaced the one waited for: wait for that one too.
        if (!*alive || pending_ == waited) co_return;
    }
}

} // namespace app
