/*
 * Checks the two steps that turn a lyrics file into lines: decodeLyricsBytes makes text of raw
 * bytes, and parseLyrics makes an optional Lyrics of that text. The tests are tables of named
 * cases run through one loop, and linesOf flattens a result so that text, order and start time are
 * compared in one go. A single stamp decides the form of the whole result: with one, the lines are
 * timed, sorted and stripped of word stamps; without any, they are kept nearly as read.
 */
#include "ks_core/lyrics/lrc.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The lines of a result as "text@ms" (synced) or "text" (plain), for compact comparison.
QStringList linesOf(const std::optional<ks::Lyrics>& lyrics) {
    // An absent result and one without lines both give an empty list, so callers assert first that
    // there is a result.
    QStringList lines;
    if (!lyrics) return lines;
    for (const auto& line : lyrics->lines) {
        lines.append(line.start ? line.text + QLatin1Char('@') + QString::number(ks::wholeMilliseconds(*line.start))
                                : line.text);
    }
    return lines;
}

// The stamps are read before the offset is applied, since an offset below the lines still moves
// them. Each line's time is the stamp minus the offset, held at zero: with +500, 200 ms becomes 0
// and 1000 ms becomes 500; with -500, 200 ms becomes 700.
TEST(ParseLyrics, timedLinesFollowTheStampsAndTheOffset) {
    struct Case {
        const char* name;
        QString text;
        QStringList lines;
    };
    // The expected times are worked out by hand. A fraction is read by its place, so .5 and :5 are
    // 500 ms, .05 is 50 ms and .123456 is cut to 123 ms. The latest stamp is 99999 * 60000 + 99999
    // = 6000039999 ms; an offset clamped to its negative therefore moves a line at 1000 ms to
    // 6000040999.
    const QList<Case> cases{
        {"two stamps on one line", "[00:12.34][01:02.5]Hello", {"Hello@12340", "Hello@62500"}},
        {"equal times keep the file order", "[00:01.00]a\n[00:01.00]b", {"a@1000", "b@1000"}},
        {"lines are sorted by time", "[00:03.00]c\r\n[00:01.00]a\r[00:02.00]b", {"a@1000", "b@2000", "c@3000"}},
        {"a positive offset is taken off, not below zero", "[offset:+500]\n[00:00.20]x\n[00:01.00]y", {"x@0", "y@500"}},
        {"a negative offset is added, wherever it stands", "[00:00.20]x\n[OFFSET: -500 ]", {"x@700"}},
        {"a later offset replaces an earlier one", "[offset:100]\n[offset:200]\n[00:01.00]x", {"x@800"}},
        {"an offset that is no number is ignored", "[offset:soon]\n[00:01.00]x", {"x@1000"}},
        // Offsets are clamped to the latest time a stamp can give, 99999:99.999.
        {"an offset at the 64-bit limit moves every line to the start",
         "[offset:9223372036854775807]\n[99999:99.999]x", {"x@0"}},
        {"the lowest 64-bit offset", "[offset:-9223372036854775808]\n[00:01.00]x", {"x@6000040999"}},
        {"an offset past 64 bits", "[offset:-99999999999999999999999]\n[00:00.00]x", {"x@6000039999"}},
        {"word stamps go and their spaces close up",
         "[00:05.00]<00:05.00>Word <00:05.50>by  <00:06.00>word", {"Word by word@5000"}},
        {"square word stamps inside the text go as well", "[00:05.00] Word [00:05.50]by", {"Word by@5000"}},
        {"seconds are not limited to 59", "[00:61.00]a", {"a@61000"}},
        {"one-digit minutes and seconds", "[1:2]a", {"a@62000"}},
        {"a colon before the fraction", "[00:01:5]a", {"a@1500"}},
        {"fraction digits beyond three are cut", "[00:00.123456]a\n[00:00.05]b", {"b@50", "a@123"}},
        {"leading white space before the stamp", "  [00:01.00]  padded  ", {"padded@1000"}},
        {"a stamp with nothing after it keeps an empty line", "[00:01.00]a\n[00:02.00]", {"a@1000", "@2000"}},
        {"untimed lines are dropped when there are timed ones", "intro\n[00:01.00]a\nouttro", {"a@1000"}},
        {"a byte-order mark at the start is dropped", QStringLiteral("\ufeff[00:01.00]a"), {"a@1000"}},
    };
    for (const auto& c : cases) {
        const auto lyrics = ks::parseLyrics(c.text, ks::LyricsSource::sidecar);
        // The assertion guards the dereferences below; when it fails, it ends the whole test, so
        // later cases do not run.
        ASSERT_TRUE(lyrics) << c.name;
        EXPECT_TRUE(lyrics->synced) << c.name;
        EXPECT_EQ(lyrics->source, ks::LyricsSource::sidecar) << c.name;
        EXPECT_EQ(linesOf(lyrics), c.lines) << c.name;
    }
}

TEST(ParseLyrics, plainLinesAreKeptAsReadBetweenBlankEnds) {
    struct Case {
        const char* name;
        QString text;
        QStringList lines;
    };
    // Without timed lines only the blank lines at both ends go. Inner blanks, indentation and even
    // word stamps such as <00:01.00> stay, unlike in timed text.
    const QList<Case> cases{
        {"inner blank lines and indentation stay", "\n  \nfirst\n\n  second <00:01.00>x\n\t\n",
         {"first", "", "  second <00:01.00>x"}},
        {"known headers vanish, other bracketed lines stay", "[ar:Someone]\n[ti: Song ]\n[la:en]\nwords",
         {"[la:en]", "words"}},
    };
    for (const auto& c : cases) {
        const auto lyrics = ks::parseLyrics(c.text, ks::LyricsSource::embedded);
        ASSERT_TRUE(lyrics) << c.name;
        EXPECT_FALSE(lyrics->synced) << c.name;
        EXPECT_EQ(lyrics->source, ks::LyricsSource::embedded) << c.name;
        EXPECT_EQ(linesOf(lyrics), c.lines) << c.name;
        EXPECT_FALSE(lyrics->instrumental);
        // Holds for the text with [la:en] too: that line is kept as words and sets no language.
        EXPECT_FALSE(lyrics->language);
    }
}

TEST(ParseLyrics, nothingIsLeftOfTextsWithoutWords) {
    // A stamped line without words is kept beside lines that have some, but when no line has words
    // there is no result at all. The same goes for a text of nothing but headers.
    for (const QString& text : {QString(), QStringLiteral(" \n\t\r\n"), QStringLiteral("[00:01.00]\n[00:02.00]  "),
                                QStringLiteral("[ar:Someone]\n[offset:10]")})
        EXPECT_FALSE(ks::parseLyrics(text, ks::LyricsSource::user)) << text.toStdString();
}

TEST(DecodeLyricsBytes, guessesTheEncodingFromMarksAndValidity) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // A byte-order mark decides first, and after it invalid bytes do not change the choice.
    // Without one, bytes that are valid UTF-8 are read as such and the rest as Windows-1252, so
    // 0xff becomes U+FFFD in one case and U+00FF in the other. The literals are split after a hex
    // escape because a following a, b, c or f would be read as part of it. UTF-16 cases pass their
    // length, as a plain C string would end at the first zero byte.
    const QList<Case> cases{
        {"utf-8 without a mark", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"utf-8 with a mark", "\xef\xbb\xbf" "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"utf-8 with a mark and invalid bytes", "\xef\xbb\xbf" "a\xff" "b", QStringLiteral("a\ufffdb")},
        {"the same bytes without the mark are Windows-1252", "a\xff" "b", QStringLiteral("a\u00ffb")},
        {"utf-16 little-endian", QByteArray("\xff\xfe" "a\0\xe9\0", 6), QStringLiteral("a\u00e9")},
        {"utf-16 big-endian with a surrogate pair", QByteArray("\xfe\xff\xd8\x3d\xde\x00", 6), QStringLiteral("\U0001f600")},
        {"utf-16 of odd length loses its last byte", QByteArray("\xff\xfe" "a\0b", 5), QStringLiteral("a")},
        {"a lone surrogate stays", QByteArray("\xff\xfe\x00\xd8", 4), QString(QChar(0xd800))},
        {"0x80 is the euro sign, 0x81 stays", "\x80\x81\x8d\x8f\x90\x9d\x9f", QStringLiteral("\u20ac\u0081\u008d\u008f\u0090\u009d\u0178")},
        {"nothing", QByteArray(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(ks::decodeLyricsBytes(c.bytes), c.text) << c.name;
}

} // namespace
