/*
 * Feeds bytes to HttpHeadReader and checks whether it reports the head as read, still waiting,
 * malformed or too large, and what a finished head holds. The bytes may be cut at any place, even
 * inside the blank line that ends the head.
 */
#include "app/core/http_request_head.h"

#include <gtest/gtest.h>

namespace {

using app::HttpHeadReader;
using State = HttpHeadReader::State;

TEST(HttpHeadReader, readsAHeadThatArrivesInPiecesAndRefusesWhatIsNotOne) {
    struct Case {
        const char* what;
        QList<QByteArray> pieces;
        State state;
    };
    // As long as a whole head may be, so with any request line before it the limit is passed,
    // whether the end mark follows or not.
    const QByteArray big(HttpHeadReader::longestHead, 'x');
    const Case cases[] = {
        {"one piece", {"GET /a HTTP/1.1\r\nRange: bytes=0-\r\n\r\n"}, State::read},
        {"split inside the end mark", {"GET /a HTTP/1.1\r\nRange: bytes=0-\r", "\n\r\n"}, State::read},
        {"not yet ended", {"GET /a HTTP/1.1\r\nRange: bytes=0-\r\n"}, State::waiting},
        {"no version", {"GET /a\r\n\r\n"}, State::malformed},
        {"a header without a colon", {"GET /a HTTP/1.1\r\nRange\r\n\r\n"}, State::malformed},
        {"another protocol", {"GET /a SIP/2.0\r\n\r\n"}, State::malformed},
        {"too long before its end", {"GET /a HTTP/1.1\r\nx-long: ", big}, State::tooLarge},
        {"too long even when it ends", {"GET /a HTTP/1.1\r\nx-long: " + big + "\r\n\r\n"}, State::tooLarge},
    };
    for (const Case& c : cases) {
        HttpHeadReader reader;
        for (const QByteArray& piece : c.pieces) reader.add(piece);
        EXPECT_EQ(reader.state(), c.state) << c.what;
    }
}

TEST(HttpHeadReader, keepsTheFirstHeadAndItsHeadersLowerCased) {
    HttpHeadReader reader;
    ASSERT_EQ(reader.add("HEAD /t/track.flac?x=1 HTTP/1.0\r\nRange:  bytes=10-20 \r\nHost: h\r\n\r\n"), State::read);
    // A finished head stays as it is: the reader still says read, and the checks below find the
    // HEAD request, not this one.
    EXPECT_EQ(reader.add("GET /other HTTP/1.1\r\n\r\n"), State::read);
    const app::HttpRequestHead& head = reader.head();
    EXPECT_EQ(head.method, "HEAD");
    EXPECT_EQ(head.target, "/t/track.flac?x=1");
    EXPECT_TRUE(head.has("range"));
    EXPECT_EQ(head.header("range"), "bytes=10-20");
    EXPECT_EQ(head.header("host"), "h");
    // Lookup is case-sensitive and names are stored in lower case, so callers have to ask in lower
    // case.
    EXPECT_FALSE(head.has("Range"));
    EXPECT_EQ(app::httpReasonFor(416), "Range Not Satisfiable");
}

} // namespace
