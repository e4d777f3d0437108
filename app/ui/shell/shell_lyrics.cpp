/*
 * Creates the lyrics service on demand and keeps it in step with the library and the settings. The
 * first call of service() builds the parts, hands them to the service by reference and only then
 * connects the `changed` signals. The service gets the library, the online switch and the revision
 * numbers as functions, so it asks for current values instead of holding copies. libraryMoved
 * passes a change on only while lyrics are in view.
 */
#include "app/ui/shell/shell_lyrics.h"

#include "app/app_info.h"
#include "app/backends/local/disk_sidecar_files.h"
#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/lyrics/lrclib.h"
#include "app/core/lyrics/lyrics_library.h"
#include "app/core/lyrics/lyrics_service.h"
#include "app/core/lyrics/online_lyrics_cache.h"
#include "app/core/lyrics/srt_lyrics_files.h"
#include "app/core/lyrics/user_lyrics.h"
#include "app/core/lyrics/user_lyrics_store.h"
#include "app/state/app_settings.h"
#include "app/state/app_state.h"

#include "ks_core/base/clock.h"

namespace app {
namespace {

// The combined library as the lyrics service reads it.
class CombinedLyricsLibrary final : public LyricsLibrary {
public:
    // Forwards each call to the combined backend. It borrows that backend, so a wrapper must not
    // be used after the backend is gone.
    explicit CombinedLyricsLibrary(CombinedBackend& combined) : combined_(combined) {}
    QString sourceId() const override { return combined_.sourceId(); }
    QCoro::Task<std::optional<ks::Lyrics>> lyrics(ks::Track track) override { return combined_.lyrics(std::move(track)); }
    ks::MusicBackend* ownerOf(const QString& id) const override { return combined_.ownerOf(id); }

private:
    CombinedBackend& combined_;
};

} // namespace

ShellLyrics::ShellLyrics(AppState* state, AppSettings* settings, std::function<bool()> inView, QObject* parent)
    : QObject(parent), state_(state), settings_(settings), inView_(std::move(inView)) {}

ShellLyrics::~ShellLyrics() {
    // The service is disposed while its parts still exist. Afterwards the members go in reverse
    // order of declaration: service_ first, then user_, then the sidecars_ and store_ it refers
    // to.
    if (service_) service_->dispose();
}

LyricsService& ShellLyrics::service() {
    if (service_) return *service_;
    QPointer<AppState> state = state_;
    QPointer<AppSettings> settings = settings_;
    // The folder is read once, at first use, and copied into `support`. Without an AppState it is
    // an empty string.
    const QString folder = state ? state->supportFolder() : QString();
    const SupportFolder support = [folder] { return folder; };
    ks::Clock& clock = ks::Clock::system();
    LrclibSettings lrclib;
    lrclib.version = AppInfo::version();
    lrclib_ = std::make_unique<Lrclib>(lrclib, clock);
    cache_ = std::make_unique<OnlineLyricsCache>(support, clock);
    srt_ = std::make_unique<SrtLyricsFiles>(support);
    store_ = std::make_unique<UserLyricsStore>(support);
    sidecars_ = std::make_unique<DiskSidecarFiles>();
    user_ = std::make_unique<UserLyrics>(*store_, *sidecars_);
    service_ = std::make_unique<LyricsService>(
        [state]() -> std::shared_ptr<LyricsLibrary> {
            // Looked up at each call, because the combined library can appear or go while the
            // service lives. Null tells the service that there is none now.
            CombinedBackend* combined = state ? state->library() : nullptr;
            if (!combined) return nullptr;
            return std::make_shared<CombinedLyricsLibrary>(*combined);
        },
        [settings] { return settings && settings->findLyricsOnline(); },
        [state]() -> std::pair<qint64, qint64> {
            if (!state) return {0, 0};
            LocalBackend* local = state->local();
            // Either number moving changes the pair: from {7, 2}, new local lyrics alone give {7,
            // 3}. Without a local backend the second number stays 0.
            return {state->libraryVersion(), local ? local->lyricsRevision() : 0};
        },
        LyricsService::Parts{*lrclib_, *cache_, *srt_, *user_}, clock);
    // The early return above lets this run once, so each signal is connected a single time.
    if (state_) connect(state_, &AppState::changed, this, &ShellLyrics::libraryMoved);
    if (settings_) connect(settings_, &AppSettings::changed, this, &ShellLyrics::libraryMoved);
    return *service_;
}

void ShellLyrics::libraryMoved() {
    // An empty `inView_` counts as not in view, and calling it unchecked would throw.
    if (service_ && inView_ && inView_()) service_->backendChanged();
}

} // namespace app
