/*
 * Feeds request heads and pieces of bodies to HttpBodySkipper and checks where it finds the end of
 * a body, or why it gives up. An HttpHeadReader comes first, since the skipper is built from the
 * head it has read and learns from it whether the body has a length, comes in chunks or is absent.
 */
#include "app/core/http_body_skipper.h"

#include <gtest/gtest.h>

namespace {

using app::HttpBodySkipper;
using app::HttpHeadReader;
using SkipState = HttpBodySkipper::State;

TEST(HttpBodySkipper, findsTheEndOfABodyByItsLengthOrItsChunksUpToALimit) {
    struct Case {
        const char* what;
        QByteArray head;
        QList<QByteArray> pieces;
        SkipState state;
        // Payload alone is counted, not size lines, extensions or trailers: "hello" and " world"
        // make 5 + 6 = 11. After a failure it holds what was counted until then.
        qint64 bodyBytes;
    };
    // The limit itself still passes: a length of 100 is done, 101 is refused from the head alone.
    // Chunk sizes are hexadecimal, so two chunks of "40" count 64 + 64 = 128, and the second is
    // refused at its size line, before its bytes arrive.
    const qint64 limit = 100;
    const Case cases[] = {
        {"no body", "POST /a HTTP/1.1\r\n\r\n", {}, SkipState::done, 0},
        {"an empty length", "POST /a HTTP/1.1\r\ncontent-length: 0\r\n\r\n", {}, SkipState::done, 0},
        {"a length in pieces", "POST /a HTTP/1.1\r\ncontent-length: 10\r\n\r\n", {"12345", "67", "890xyz"}, SkipState::done, 10},
        {"a length not yet reached", "POST /a HTTP/1.1\r\ncontent-length: 10\r\n\r\n", {"12345"}, SkipState::waiting, 5},
        {"a length at the limit", "POST /a HTTP/1.1\r\ncontent-length: 100\r\n\r\n", {QByteArray(100, 'x')}, SkipState::done, 100},
        {"a length past the limit", "POST /a HTTP/1.1\r\ncontent-length: 101\r\n\r\n", {}, SkipState::tooLarge, 0},
        {"a length that is no number", "POST /a HTTP/1.1\r\ncontent-length: 1e3\r\n\r\n", {}, SkipState::malformed, 0},
        {"a huge length", "POST /a HTTP/1.1\r\ncontent-length: 99999999999999999999\r\n\r\n", {}, SkipState::malformed, 0},
        {"chunks split anywhere", "POST /a HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n",
         {"5\r\nhel", "lo\r\n6;ext=1\r", "\n world\r\n0\r\n", "x-trailer: 1\r\n\r\n"}, SkipState::done, 11},
        {"chunks not yet ended", "POST /a HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n", {"5\r\nhello\r\n"}, SkipState::waiting, 5},
        {"chunks past the limit", "POST /a HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n",
         {"40\r\n" + QByteArray(64, 'x') + "\r\n", "40\r\n"}, SkipState::tooLarge, 128},
        {"a chunk size that is no number", "POST /a HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n", {"zz\r\n"}, SkipState::malformed, 0},
        {"a chunk without its line end", "POST /a HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n", {"2\r\nabc\r\n"}, SkipState::malformed, 2},
        {"a framing line without end", "POST /a HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n",
         {QByteArray(HttpBodySkipper::longestLine + 1, '1')}, SkipState::malformed, 0},
        {"a coding whose end cannot be found", "POST /a HTTP/1.1\r\ntransfer-encoding: gzip\r\n\r\n", {}, SkipState::malformed, 0},
    };
    for (const Case& c : cases) {
        HttpHeadReader reader;
        ASSERT_EQ(reader.add(c.head), HttpHeadReader::State::read) << c.what;
        HttpBodySkipper body(reader.head(), limit);
        // Bytes past the end are not counted: after "12345" and "67", the piece "890xyz" adds
        // three bytes to reach 10.
        for (const QByteArray& piece : c.pieces) body.add(piece);
        EXPECT_EQ(body.state(), c.state) << c.what;
        EXPECT_EQ(body.bodyBytes(), c.bodyBytes) << c.what;
    }
}

TEST(HttpBodySkipper, startsFromTheBytesThatCameWithTheHead) {
    HttpHeadReader reader;
    // The four body bytes and the start of a next request arrive together with the head.
    ASSERT_EQ(reader.add("POST /a HTTP/1.1\r\ncontent-length: 4\r\n\r\nabcdGET /"), HttpHeadReader::State::read);
    HttpBodySkipper body(reader.head(), 10);
    EXPECT_EQ(body.add(reader.takeRest()), SkipState::done);
    EXPECT_EQ(body.bodyBytes(), 4);
    // The rest is handed out once; the second call finds nothing left.
    EXPECT_TRUE(reader.takeRest().isEmpty());
}

} // namespace
