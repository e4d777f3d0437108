/*
 * Weighs hand-made frames and checks which ones BoundedFrameFactory::framesNotToInflate refuses to
 * have inflated. The tests build a frame body, pass it with a tag header and the major version,
 * and look in the answer for pairs of frame id and data size, or for its two flags that cover a
 * whole kind of frame. The bound is shared by a whole tag, so a result depends on the frames that
 * came before.
 */
#include "ks_core/tags/bounded_frame_factory.h"

#include "ks_core/tags/bounded_inflate.h"
#include "tests/ks_core/tags/id3v2_bytes.h"

#include <gtest/gtest.h>

namespace {

using Factory = ks::BoundedFrameFactory;

using kstest::zlibOf;

QByteArray compressed4(const QByteArray& id, const QByteArray& plain) {
    // Flags 0x0009 are compression (0x08) and a data length (0x01); that length is the synchsafe
    // number put before the zlib data.
    return kstest::id3v24Frame(id, kstest::synchsafe(quint32(plain.size())) + zlibOf(plain), 0x0009);
}

// The answer's size leaves out the ten-byte frame header.
quint32 sizeOf(const QByteArray& frame) { return quint32(frame.size() - 10); }

TEST(BoundedFrameFactory, theCompressedFramesOfATagShareOneBound) {
    // Two such frames fit and three do not: with a bound of 300, 101 + 101 is 202, and the third
    // makes 303.
    const QByteArray third(ks::maxInflatedTagBytes / 3 + 1, 'a');
    const QByteArray a = compressed4("TIT1", third);
    const QByteArray b = compressed4("TIT2", third);
    const QByteArray c = compressed4("TIT3", third); // takes the three past the bound
    const auto refused = Factory::framesNotToInflate({}, a + kstest::id3v24Frame("TPE1", "\3A") + b + c, 4);
    EXPECT_FALSE(refused.frames.contains({"TIT1", sizeOf(a)}));
    EXPECT_FALSE(refused.frames.contains({"TIT2", sizeOf(b)}));
    EXPECT_TRUE(refused.frames.contains({"TIT3", sizeOf(c)}));
    EXPECT_FALSE(refused.everyCompressedFrame);
}

TEST(BoundedFrameFactory, framesThatHoldARefusedFrameAreRefusedAndOthersKept) {
    const QByteArray bomb = compressed4("TIT2", QByteArray(ks::maxInflatedTagBytes + 1, 'a'));
    const QByteArray times = kstest::bigEndian32(0) + kstest::bigEndian32(100) + QByteArray(8, '\xff');
    const QByteArray holding = kstest::id3v24Frame("CHAP", QByteArray("c1\0", 3) + times + bomb);
    const QByteArray clean = kstest::id3v24Frame("CHAP", QByteArray("c2\0", 3) + times + kstest::id3v24Frame("TIT2", "\3T"));
    // The literal is split because the c of c1 would otherwise be read as a further hex digit of
    // \x01.
    const QByteArray toc = kstest::id3v24Frame("CTOC", QByteArray("toc\0\x03\x01" "c1\0", 9) + bomb);
    const auto refused = Factory::framesNotToInflate({}, clean + holding + toc, 4);
    EXPECT_TRUE(refused.frames.contains({"CHAP", sizeOf(holding)}));
    EXPECT_TRUE(refused.frames.contains({"CTOC", sizeOf(toc)}));
    EXPECT_FALSE(refused.frames.contains({"CHAP", sizeOf(clean)}));
}

TEST(BoundedFrameFactory, manyTinyStreamsRunOutOfTheBoundToo) {
    // Each says it is zlib data and breaks at once; every weighing counts against the bound.
    QByteArray body;
    for (int i = 0; i < 70'000; ++i) body += kstest::id3v24Frame("TXXX", kstest::synchsafe(4) + QByteArray("\x78\x9c\xff\xff", 4), 0x0009);
    const auto refused = Factory::framesNotToInflate({}, body, 4);
    EXPECT_TRUE(refused.everyCompressedFrame);
    EXPECT_TRUE(refused.everyFrameHoldingFrames);
}

TEST(BoundedFrameFactory, version3FramesAreWeighedThroughTheTagsUnsynchronisation) {
    const QByteArray plain(ks::maxInflatedTagBytes + 1, 'a');
    // The declared 20 bytes are far below what the data inflates to, so it is the real output that
    // gets the frame refused.
    const QByteArray frame = kstest::id3v23Frame("COMM", kstest::bigEndian32(20) + zlibOf(plain), 0x0080);
    const QByteArray header = QByteArray("ID3\x03\x00\x80", 6) + kstest::synchsafe(0);
    const auto refused = Factory::framesNotToInflate(header, kstest::unsynchronised(frame), 3);
    EXPECT_TRUE(refused.frames.contains({"COMM", sizeOf(frame)}));
}

} // namespace
