#pragma once

#include "app/ui/now_playing/bar/held_art.h"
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

// The long-lived holder of the covers of the current and the next track, so that every
// now-playing view shows the cover at once and the next cover is decoded before its track
// starts. Made once by the composition root and started there.
class NowPlayingArt : public QObject {
    Q_OBJECT

public:
    static constexpr int coverSize = 128;      // asked of the sources
    static constexpr int fileDecodeWidth = 192; // local cover files and covers left in audio files decode this wide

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
