#pragma once

#include "app/core/lyrics/lrclib.h"
#include "app/core/lyrics/lyrics_service.h"
#include "app/core/lyrics/support_folder.h"
#include "ks_core/base/clock.h"

#include <QObject>

#include <functional>
#include <memory>

namespace app {

class CombinedBackend;
struct LyricsParts;

// The program's one lyrics service with its parts (the LRCLIB client, the online answers cache,
// the subtitle exporter, the user's lyrics and the sidecar files). The composition root owns it
// and makes the service on first use; the library shell, its dialogs and the compact player
// reach it through the shell. No screen and no script object owns it, so a view that lets go of
// it cannot end it. UI thread only.
class AppLyrics : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        std::function<CombinedBackend*()> library; // the combined library once a source is ready
        LyricsService::OnlineGetter findOnline;    // the setting "lyrics.online"
        LyricsService::MarkGetter libraryMark;
        SupportFolder supportFolder;
        LrclibSettings lrclib;
    };

    AppLyrics(Inputs inputs, ks::Clock& clock, QObject* parent = nullptr);
    ~AppLyrics() override;

    // Made now when nothing asked for it before.
    LyricsService& service();
    // None before the first use.
    LyricsService* made() const { return service_.get(); }

private:
    Inputs inputs_;
    ks::Clock& clock_;
    std::unique_ptr<LyricsParts> parts_;
    std::unique_ptr<LyricsService> service_;
};

} // namespace app
