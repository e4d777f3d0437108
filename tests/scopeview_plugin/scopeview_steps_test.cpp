/*
 * Checks the helpers around the render loop on plain values, with no display, OpenGL context or
 * thread. Creation arguments pass through two steps, reading and then limiting, and the first test
 * runs both together. The others cover pacing, splitting and capping the sound, and turning a read
 * frame into the layout handed on.
 */
#include "scopeview_plugin/channel_arguments.h"
#include "scopeview_plugin/render_steps.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using scopeview::clampFps;
using scopeview::readCreateArguments;
using scopeview::sizeOrOne;

TEST(ScopeviewSteps, createReadsItsArgumentsAndTheViewKeepsThemInRange) {
    struct Case {
        const char* name;
        QVariantMap arguments;
        std::uint64_t width, height;
        int fps;
        double transition;
        std::string texturePath;
    };
    // A value of the wrong type counts as absent and gets the default, while one of the right type
    // but out of range is limited: width "800" gives 640, width -5 gives 1. Fps takes integers
    // only, transition takes integers and doubles. The fps 0xFFFFFFFF is -1 in its low 32 bits, so
    // it ends at the lower limit 15, not at 240.
    const std::vector<Case> cases{
        {"an empty map", {}, 640, 360, 60, 3.0, ""},
        {"fps 1000", {{"fps", 1000}}, 640, 360, 240, 3.0, ""},
        {"fps 5", {{"fps", 5}}, 640, 360, 15, 3.0, ""},
        {"fps as a 64-bit integer", {{"fps", qint64(30)}}, 640, 360, 30, 3.0, ""},
        {"fps whose low 32 bits are negative", {{"fps", qint64(0xFFFFFFFF)}}, 640, 360, 15, 3.0, ""},
        {"fps as a double counts as absent", {{"fps", 30.0}}, 640, 360, 60, 3.0, ""},
        {"transition as the integer 2", {{"transition", 2}}, 640, 360, 60, 2.0, ""},
        {"transition as a double", {{"transition", 0.5}}, 640, 360, 60, 0.5, ""},
        {"transition as a string", {{"transition", QStringLiteral("2")}}, 640, 360, 60, 3.0, ""},
        {"width 0", {{"width", 0}, {"height", 100}}, 1, 100, 60, 3.0, ""},
        {"negative sizes", {{"width", -5}, {"height", -1}}, 1, 1, 60, 3.0, ""},
        {"sizes as strings", {{"width", QStringLiteral("800")}}, 640, 360, 60, 3.0, ""},
        {"a texture folder", {{"texturePath", QStringLiteral("/tmp/Tëxtures")}}, 640, 360, 60, 3.0, "/tmp/Tëxtures"},
        {"a texture folder that is no string", {{"texturePath", 7}}, 640, 360, 60, 3.0, ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto read = readCreateArguments(each.arguments);
        EXPECT_EQ(sizeOrOne(read.width), each.width);
        EXPECT_EQ(sizeOrOne(read.height), each.height);
        EXPECT_EQ(clampFps(read.fps), each.fps);
        EXPECT_DOUBLE_EQ(read.transition, each.transition);
        EXPECT_EQ(read.texturePath, each.texturePath);
    }
}

TEST(ScopeviewSteps, framePeriodsAreWholeMicroseconds) {
    // The period is cut down, not rounded: a 60th of a second is 16,666,666 ns, which leaves
    // 16,666 whole microseconds.
    EXPECT_EQ(scopeview::framePeriodNs(60), 16'666'000);
    EXPECT_EQ(scopeview::framePeriodNs(240), 4'166'000);
    EXPECT_EQ(scopeview::framePeriodNs(15), 66'666'000);
}

TEST(ScopeviewSteps, samplesAreFedInChunksOfWholeStereoFrames) {
    struct Case {
        std::size_t floats, chunk;
        std::vector<std::size_t> frames;
    };
    // Chunks count stereo frames, not floats: 3000 floats are 1500 frames, split as 512 + 512 +
    // 476.
    const std::vector<Case> cases{
        {7, 512, {3}},              // the lone last float is dropped
        {3000, 512, {512, 512, 476}},
        {1, 512, {}},
        {0, 512, {}},
        {4, 0, {1, 1}},             // a chunk of 0 counts as 1
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message() << each.floats << " floats, chunk " << each.chunk);
        EXPECT_EQ(scopeview::feedChunks(each.floats, each.chunk), each.frames);
    }
}

TEST(ScopeviewSteps, theSampleQueueKeepsTheNewestWholePairs) {
    for (const std::size_t count : {std::size_t(100'000), std::size_t(100'001), std::size_t(88'200), std::size_t(10)}) {
        SCOPED_TRACE(count);
        std::vector<float> queue(count);
        // Each sample's value is its own index, so an even value at the front means a left sample.
        // Floats hold whole numbers of this size exactly.
        std::iota(queue.begin(), queue.end(), 0.0f);
        scopeview::capPcmQueue(queue);
        // Samples leave from the front in pairs, so an odd count keeps one above the cap: of
        // 100,001, dropping 11,801 would start the queue on a right sample, so 11,800 go and
        // 88,201 stay.
        const std::size_t kept = count <= 88'200 ? count : (count % 2 ? 88'201 : 88'200);
        ASSERT_EQ(queue.size(), kept);
        EXPECT_EQ(queue.back(), float(count - 1)) << "the newest sample stays";
        EXPECT_EQ(std::size_t(queue.front()) % 2, 0u) << "the queue still starts on a left sample";
    }
}

TEST(ScopeviewSteps, aReadFrameIsTurnedTopRowFirstAndMadeOpaque) {
    // 2 x 2: the bottom row first, as the framebuffer gives it.
    const std::vector<std::uint8_t> read{1, 2, 3, 0, 4, 5, 6, 10, 7, 8, 9, 20, 10, 11, 12, 30};
    std::vector<std::uint8_t> frame(16);
    scopeview::flipRowsOpaque(read.data(), 2, 2, frame.data());
    // Rows swap places but pixels keep their order within a row, and the alpha bytes 0, 10, 20 and
    // 30 all become 255.
    EXPECT_EQ(frame, (std::vector<std::uint8_t>{7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
}

} // namespace
