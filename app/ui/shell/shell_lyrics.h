#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace app {

class AppSettings;
class AppState;
class DiskSidecarFiles;
class Lrclib;
class LyricsService;
class OnlineLyricsCache;
class SrtLyricsFiles;
class UserLyrics;
class UserLyricsStore;

// The library shell's lyrics service, made on first use with its parts (the LRCLIB client, the
// online answers cache, the subtitle exporter, the user's lyrics and the sidecar files) and kept
// until the shell ends. While lyrics are in view, a change of the library makes it look again.
class ShellLyrics : public QObject {
    Q_OBJECT

public:
    // `inView` says whether the side panel or the compact player shows lyrics now.
    ShellLyrics(AppState* state, AppSettings* settings, std::function<bool()> inView, QObject* parent = nullptr);
    ~ShellLyrics() override;

    LyricsService& service();
    bool made() const { return service_ != nullptr; }

private:
    void libraryMoved();

    QPointer<AppState> state_;
    QPointer<AppSettings> settings_;
    std::function<bool()> inView_;
    std::unique_ptr<Lrclib> lrclib_;
    std::unique_ptr<OnlineLyricsCache> cache_;
    std::unique_ptr<SrtLyricsFiles> srt_;
    std::unique_ptr<UserLyricsStore> store_;
    std::unique_ptr<DiskSidecarFiles> sidecars_;
    std::unique_ptr<UserLyrics> user_;
    std::unique_ptr<LyricsService> service_;
};

} // namespace app
