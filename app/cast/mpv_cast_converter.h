#pragma once

#include "app/cast/cast_converter.h"

#include <chrono>
#include <functional>

namespace app {

// Decodes a track with a private libmpv instance of its own, on a worker of its own ("cast
// convert"), as fast as libmpv can (untimed), into raw s32 stereo PCM, and wraps that into a
// 24-bit WAV. The PCM file (the WAV path + ".pcm") is always deleted.
//
// A source without a length (a radio stream) is refused, since it would be decoded for ever at
// untimed speed; a conversion that runs past its time limit or writes more PCM than the track's
// length needs is stopped and fails.
class MpvCastConverter final : public CastConverter {
public:
    struct Limits {
        std::chrono::milliseconds time{std::chrono::minutes(10)};
        // Seconds of audio beyond the reported length that the PCM may hold, for lengths that
        // headers give only roughly.
        double slackSeconds = 30.0;
        double slackShare = 0.05;
    };

    MpvCastConverter() = default;
    explicit MpvCastConverter(Limits limits) : limits_(limits) {}

    // Where libmpv comes from. By default: the library the playback bridge speaks to once it is
    // initialised (linked into the program), failing when it is not. Replaceable for the process.
    static std::function<QString()>& libmpv();

    QCoro::Task<void> convert(QUrl source, QString wavPath, int rate) override;

private:
    Limits limits_;
};

} // namespace app
