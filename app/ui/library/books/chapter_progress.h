#pragma once

#include "app/ui/now_playing/bar/seek_bar.h"
#include "ks_core/models/time_values.h"

#include <optional>

namespace app {

class PlayerService;

// Where the playing audiobook stands in its current chapter: the time into the chapter, the
// chapter's start in whole-book time and its length.
struct ChapterProgress {
    ks::Duration into{0};
    ks::Duration start{0};
    ks::Duration length{0};

    // The progress at `position` in the playing part; none without a book or a playing part.
    static std::optional<ChapterProgress> of(const PlayerService& player, ks::Duration position);
    // The seek bar of the chapter, as the track's bar is of the track.
    SeekBar::Inputs bar() const { return SeekBar::forTrack(into, length); }
    // The whole-book time at that fraction of the chapter.
    ks::Duration timeAt(double fraction) const;

    friend bool operator==(const ChapterProgress&, const ChapterProgress&) = default;
};

} // namespace app
