#pragma once

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace ks {
class OneShot;
}

namespace app {

class CombinedBackend;
class FxArtImages;
class PlayerService;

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

// The long-lived holder of the covers of the current and the next track, so that every
// now-playing view shows the cover at once and the next cover is decoded before its track
// starts. Made once by the composition root and started there.
class NowPlayingArt : public QObject {
    Q_OBJECT

public:
    static constexpr int coverSize = 128;      // asked of the sources
    static constexpr int fileDecodeWidth = 192; // local cover files decode this wide

    NowPlayingArt(std::function<CombinedBackend*()> backend, PlayerService& player,
                  FxArtImages* images = nullptr, ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~NowPlayingArt() override;

    // The cover address of a track with that picture key, and its decode width (0 for a network
    // cover, which decodes at the size the server sends).
    static std::optional<QUrl> artFor(const CombinedBackend* backend, const std::optional<QString>& thumb);
    static int artDecodeWidth(const std::optional<QUrl>& address);

    // Follows the player from now on, and at once.
    void start();
    // Ends when the current cover has been decoded or has failed, or at the limit; never fails.
    QCoro::Task<void> ready(qint64 limitMs = 3000);

    const HeldArt& current() const { return current_; }
    const HeldArt& next() const { return next_; }

private:
    void follow();

    std::function<CombinedBackend*()> backend_;
    PlayerService& player_;
    ks::Clock& clock_;
    HeldArt current_;
    HeldArt next_;
    bool started_ = false;
};

} // namespace app
