#pragma once

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QUrl>

#include <memory>
#include <optional>

namespace ks {
class OneShot;
}

namespace app {

class FxArtImages;

// Keeps one cover decoded in the toolkit's image cache while it holds it. `ready` ends once no
// hold is pending: the cover has been decoded or has failed.
class HeldArt {
public:
    explicit HeldArt(FxArtImages& images);
    ~HeldArt();
    HeldArt(const HeldArt&) = delete;
    HeldArt& operator=(const HeldArt&) = delete;

    // Holds the cover at that address and decode width (0: as sent); the same address changes
    // nothing, none lets go.
    void hold(const std::optional<QUrl>& address, int decodeWidth);
    void release();
    std::optional<QUrl> address() const { return address_; }
    bool pending() const;
    // Ends when no hold is pending (a newer hold is waited for too), or when the limit passes.
    QCoro::Task<void> ready(ks::Clock& clock, qint64 limitMs);

private:
    FxArtImages& images_;
    std::optional<QUrl> address_;
    int decodeWidth_ = 0;
    bool holding_ = false; // the picture is held in the images
    std::shared_ptr<ks::OneShot> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
