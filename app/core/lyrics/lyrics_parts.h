#pragma once

#include "app/backends/local/disk_sidecar_files.h"
#include "app/core/lyrics/lrclib.h"
#include "app/core/lyrics/online_lyrics_cache.h"
#include "app/core/lyrics/srt_lyrics_files.h"
#include "app/core/lyrics/support_folder.h"
#include "app/core/lyrics/user_lyrics.h"
#include "app/core/lyrics/user_lyrics_store.h"
#include "ks_core/base/clock.h"

namespace app {

// The parts the lyrics service works with, made together and living as long as it.
struct LyricsParts {
    LyricsParts(SupportFolder supportFolder, ks::Clock& clock, LrclibSettings lrclibSettings)
        : lrclib(std::move(lrclibSettings), clock), cache(supportFolder, clock), srt(supportFolder),
          store(supportFolder), user(store, sidecars) {}

    Lrclib lrclib;
    OnlineLyricsCache cache;
    SrtLyricsFiles srt;
    UserLyricsStore store;
    DiskSidecarFiles sidecars;
    UserLyrics user;
};

} // namespace app
