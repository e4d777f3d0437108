/*
 * Checks the stored names, labels and bit rates of the stream qualities, and the names and labels
 * of the codecs. Names are compared when written and when read back, and unknown ones must give no
 * value.
 */
#include "ks_core/models/stream_codec.h"
#include "ks_core/models/stream_quality.h"

#include <gtest/gtest.h>

TEST(StreamQuality, originalStreamsUnchangedAndEachOtherNamesItsBitRate) {
    struct Case {
        ks::StreamQuality quality;
        const char* name;
        std::optional<int> bitrate;
        const char* label;
    };
    // Original has no bit rate at all, not zero, so callers must handle the empty case. For the
    // others the label repeats the number, as in 192 and "192 kbps".
    const std::vector<Case> cases = {
        {ks::StreamQuality::original, "original", std::nullopt, "Original"},
        {ks::StreamQuality::high, "high", 320, "320 kbps"},
        {ks::StreamQuality::medium, "medium", 192, "192 kbps"},
        {ks::StreamQuality::low, "low", 128, "128 kbps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ks::toString(c.quality), c.name);
        EXPECT_EQ(ks::streamQualityFromString(c.name), c.quality);
        EXPECT_EQ(ks::musicBitrate(c.quality), c.bitrate);
        EXPECT_EQ(ks::label(c.quality), c.label);
    }
    // The label-like spelling is not accepted; names are case-sensitive.
    EXPECT_EQ(ks::streamQualityFromString("High"), std::nullopt);
}

TEST(StreamCodec, namesAreWhatServersAreGiven) {
    EXPECT_EQ(ks::toString(ks::StreamCodec::opus), "opus");
    EXPECT_EQ(ks::toString(ks::StreamCodec::mp3), "mp3");
    // Labels differ from names only in case, so the two are checked separately.
    EXPECT_EQ(ks::label(ks::StreamCodec::opus), "Opus");
    EXPECT_EQ(ks::label(ks::StreamCodec::mp3), "MP3");
    EXPECT_EQ(ks::streamCodecFromString("mp3"), ks::StreamCodec::mp3);
    EXPECT_EQ(ks::streamCodecFromString("aac"), std::nullopt);
}
