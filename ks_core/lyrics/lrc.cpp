/*
 * Turns the bytes of a lyrics file into text and the text into synced or plain lyrics. parseLyrics
 * sorts each line into timed entries, headers or plain lines, and only after the last line decides
 * which set becomes the result. The offset is therefore applied to all timed lines, wherever its
 * header stands. The patterns are compiled once, on first use, and shared by all calls.
 */
#include "ks_core/lyrics/lrc.h"

#include "ks_core/base/utf16_text.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <chrono>

namespace ks {
namespace {

struct Patterns {
    QRegularExpression lineEnd{QStringLiteral("\\r\\n|\\n|\\r")};
    // At most five minute digits and two second digits are accepted, which is what bounds a stamp
    // to latestStampMs. The fraction may have any length; stampMs cuts it.
    QRegularExpression stamp{QStringLiteral("\\s*\\[(\\d{1,5}):(\\d{1,2})(?:[.:](\\d+))?\\]")};
    QRegularExpression wordStamp{
        QStringLiteral("<\\d{1,5}:\\d{1,2}(?:[.:]\\d+)?>|\\[\\d{1,5}:\\d{1,2}(?:[.:]\\d+)?\\]")};
    QRegularExpression spaces{QStringLiteral(" {2,}")};
    // Only these names count as headers, so a line such as "[Chorus]" stays among the plain lines.
    QRegularExpression header{QStringLiteral("^\\s*\\[(ar|ti|al|au|by|length|re|ve|offset):([^\\]]*)\\]\\s*$"),
                              QRegularExpression::CaseInsensitiveOption};
};

// The latest time a stamp can give: 99999:99.999. An offset is clamped to that much either way,
// which moves any line as far as an offset could, and keeps the arithmetic far from overflow.
constexpr qint64 latestStampMs = 99'999 * 60'000LL + 99'999;

const Patterns& patterns() {
    static const Patterns shared;
    return shared;
}

qint64 stampMs(const QRegularExpressionMatch& match) {
    const qint64 minutes = match.captured(1).toLongLong();
    const qint64 seconds = match.captured(2).toLongLong();
    // Pads or cuts the fraction to three digits so that it reads as milliseconds: "5" and "50"
    // both give 500, and "1234" gives 123. "[01:02.5]" thus becomes 60000 + 2000 + 500 = 62500.
    const QString fraction = (match.captured(3) + QStringLiteral("000")).left(3);
    return minutes * 60'000 + seconds * 1'000 + fraction.toLongLong();
}

// The offset header's whole number of milliseconds, clamped; a number of any length is taken.
std::optional<qint64> offsetOf(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // The pattern has already proved the text to be a number, so a failed conversion can only mean
    // overflow, and the sign picks the limit.
    if (!ok) return text.startsWith(QLatin1Char('-')) ? -latestStampMs : latestStampMs; // past 64 bits
    return std::clamp(value, -latestStampMs, latestStampMs);
}

struct TimedEntry {
    qint64 timeMs;
    QString text;
};

QString textAfterStamps(const QString& rest) {
    const Patterns& p = patterns();
    if (!p.wordStamp.match(rest).hasMatch()) return rest.trimmed();
    QString text = rest;
    text.remove(p.wordStamp);
    // Removing a stamp between two spaces leaves both: "Hello <00:01.50> world" would keep a
    // double space. Lines without word stamps return earlier, with their inner spacing untouched.
    text.replace(p.spaces, QStringLiteral(" "));
    return text.trimmed();
}

Lyrics lyricsOf(QList<LyricLine> lines, bool synced, LyricsSource source) {
    Lyrics lyrics;
    lyrics.lines = std::move(lines);
    lyrics.synced = synced;
    lyrics.source = source;
    return lyrics;
}

std::optional<Lyrics> syncedLyrics(QList<TimedEntry> entries, qint64 offsetMs, LyricsSource source) {
    // Stable, so lines sharing a time, such as a text and its translation, keep their order in the
    // file.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TimedEntry& a, const TimedEntry& b) { return a.timeMs < b.timeMs; });
    // Empty entries are dropped only when there is nothing else; beside real words they stay, as
    // timed gaps.
    if (std::all_of(entries.begin(), entries.end(), [](const TimedEntry& entry) { return entry.text.isEmpty(); }))
        return std::nullopt;
    QList<LyricLine> lines;
    lines.reserve(entries.size());
    for (const auto& entry : entries) {
        // A positive offset makes lines earlier, and none starts before zero: a stamp of 1000 with
        // an offset of 1500 gives 0. The same shift applies to every line, so the sorted order
        // holds.
        const qint64 startMs = std::max<qint64>(0, entry.timeMs - offsetMs);
        lines.append({entry.text, std::chrono::milliseconds(startMs)});
    }
    return lyricsOf(std::move(lines), true, source);
}

std::optional<Lyrics> plainLyrics(const QStringList& plain, LyricsSource source) {
    const auto isBlank = [](const QString& line) { return line.trimmed().isEmpty(); };
    // Trims blank lines from the end, then from the start; those between verses remain. For
    // all-blank input both indexes meet at 0 and there are no lyrics.
    qsizetype end = plain.size();
    while (end > 0 && isBlank(plain[end - 1])) --end;
    qsizetype begin = 0;
    while (begin < end && isBlank(plain[begin])) ++begin;
    if (begin == end) return std::nullopt;
    QList<LyricLine> lines;
    for (qsizetype i = begin; i < end; ++i) lines.append({plain[i], std::nullopt});
    return lyricsOf(std::move(lines), false, source);
}

// Windows-1252 for 0x80-0x9F; the five bytes the code page leaves unassigned keep their value.
constexpr std::array<char16_t, 32> windows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString windows1252Text(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Plain char may be signed, so the byte is made unsigned before it is compared or used as
        // an index. Outside 0x80-0x9F the byte value is already the code point: 0xE9 becomes
        // U+00E9.
        const auto value = quint8(byte);
        text.append(QChar(value >= 0x80 && value <= 0x9f ? windows1252High[value - 0x80] : char16_t(value)));
    }
    return text;
}

} // namespace

std::optional<Lyrics> parseLyrics(const QString& input, LyricsSource source) {
    const Patterns& p = patterns();
    // A leading byte-order mark is not white space to the patterns and would hide a stamp or
    // header on the first line.
    const QString text = input.startsWith(QChar(0xfeff)) ? input.mid(1) : input;
    qint64 offsetMs = 0;
    QList<TimedEntry> timed;
    QStringList plain;
    for (const QString& line : text.split(p.lineEnd)) {
        QList<qint64> stamps;
        qsizetype end = 0;
        for (;;) {
            // Anchored at the end of the previous stamp, so only the run of stamps opening the
            // line counts. "[00:10.00][00:50.00]Again" yields two entries with the same words.
            const auto match = p.stamp.match(line, end, QRegularExpression::NormalMatch,
                                             QRegularExpression::AnchorAtOffsetMatchOption);
            if (!match.hasMatch()) break;
            stamps.append(stampMs(match));
            end = match.capturedEnd();
        }
        if (!stamps.isEmpty()) {
            const QString words = textAfterStamps(line.mid(end));
            for (const qint64 stamp : stamps) timed.append({stamp, words});
            continue;
        }
        const auto header = p.header.match(line);
        if (header.hasMatch()) {
            if (header.captured(1).compare(QLatin1String("offset"), Qt::CaseInsensitive) == 0) {
                // An unreadable value leaves the earlier offset in force; of several valid ones
                // the last counts.
                if (const auto value = offsetOf(header.captured(2).trimmed())) offsetMs = *value;
            }
            continue;
        }
        plain.append(line);
    }
    if (!timed.isEmpty()) return syncedLyrics(std::move(timed), offsetMs, source);
    return plainLyrics(plain, source);
}

QString decodeLyricsBytes(const QByteArray& bytes) {
    if (bytes.startsWith("\xef\xbb\xbf")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xff\xfe")) return utf16Text(bytes.mid(2), false);
    if (bytes.startsWith("\xfe\xff")) return utf16Text(bytes.mid(2), true);
    // Stateless makes a sequence cut off at the end of the bytes an error instead of a state kept
    // for a next call.
    QStringDecoder strict(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = strict.decode(bytes);
    // Must follow the conversion to QString above, because decode() does its work only then.
    if (!strict.hasError()) return text;
    return windows1252Text(bytes);
}

} // namespace ks
