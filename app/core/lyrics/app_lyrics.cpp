/*
 * Builds the lyrics service on the first call of service() and returns that same one afterwards.
 * The service does not hold the combined library: it gets a getter that asks inputs_.library anew
 * each time and wraps the result in an adapter, so a library that becomes ready later is found
 * without rebuilding anything.
 */
#include "app/core/lyrics/app_lyrics.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/lyrics/lyrics_library.h"
#include "app/core/lyrics/lyrics_parts.h"

namespace app {
namespace {

// The combined library as the lyrics service reads it.
class CombinedLyricsLibrary final : public LyricsLibrary {
public:
    explicit CombinedLyricsLibrary(CombinedBackend& combined) : combined_(combined) {}
    QString sourceId() const override { return combined_.sourceId(); }
    QCoro::Task<std::optional<ks::Lyrics>> lyrics(ks::Track track) override { return combined_.lyrics(std::move(track)); }
    ks::MusicBackend* ownerOf(const QString& id) const override { return combined_.ownerOf(id); }

private:
    CombinedBackend& combined_;
};

} // namespace

AppLyrics::AppLyrics(Inputs inputs, ks::Clock& clock, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), clock_(clock) {}

AppLyrics::~AppLyrics() {
    // The service works on objects inside parts_, so it is shut down while they still exist;
    // service_ is also declared after parts_ and is therefore destroyed first.
    if (service_) service_->dispose();
}

LyricsService& AppLyrics::service() {
    if (service_) return *service_;
    parts_ = std::make_unique<LyricsParts>(inputs_.supportFolder, clock_, inputs_.lrclib);
    const std::function<CombinedBackend*()> library = inputs_.library;
    service_ = std::make_unique<LyricsService>(
        [library]() -> std::shared_ptr<LyricsLibrary> {
            CombinedBackend* combined = library ? library() : nullptr;
            if (!combined) return nullptr;
            return std::make_shared<CombinedLyricsLibrary>(*combined);
        },
        inputs_.findOnline, inputs_.libraryMark,
        LyricsService::Parts{parts_->lrclib, parts_->cache, parts_->srt, parts_->user}, clock_);
    return *service_;
}

} // namespace app
