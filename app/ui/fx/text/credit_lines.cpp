/*
 * Cuts an artist line into plain and linked spans, then joins spans into styled or plain text. The
 * track and album entry points drop blank names and pass the rest to creditSpans, which walks the
 * line from left to right and falls back to a plain list of the names. A span's nameIndex counts
 * in that filtered list, so a tapped link must be looked up there. The duration and summary
 * formatters stand apart and share no state with the spans.
 */
#include "app/ui/fx/text/credit_lines.h"

#include "app/core/combined/combined_ids.h"

#include <QChar>

#include <algorithm>

namespace app {

namespace {

bool isWordChar(char32_t c) {
    return QChar::isLetterOrNumber(c);
}

// The code point that ends just before `at`, or 0 at the start.
char32_t before(const QString& text, qsizetype at) {
    // 0 marks the edge of the line, which findWord accepts as a word boundary.
    if (at <= 0) return 0;
    const QChar low = text.at(at - 1);
    // A surrogate pair is read as one code point: half of it is no letter, so a name could
    // otherwise match inside a word.
    if (low.isLowSurrogate() && at >= 2 && text.at(at - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(at - 2), low);
    return low.unicode();
}

char32_t after(const QString& text, qsizetype at) {
    if (at >= text.size()) return 0;
    const QChar high = text.at(at);
    if (high.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(high, text.at(at + 1));
    return high.unicode();
}

// Where the name stands as a whole word in the line from `from` on, letter case aside; -1 when not.
qsizetype findWord(const QString& line, const QString& name, qsizetype from) {
    if (name.isEmpty()) return -1;
    for (qsizetype at = from; at + name.size() <= line.size(); ++at) {
        // A match of the letters is not enough: in "Joanna, Ann" the name "Ann" also fits at 2,
        // but the "o" before it is a letter, so the search goes on to 8.
        if (QStringView(line).mid(at, name.size()).compare(name, Qt::CaseInsensitive) != 0) continue;
        const char32_t left = before(line, at);
        const char32_t right = after(line, at + name.size());
        if ((left == 0 || !isWordChar(left)) && (right == 0 || !isWordChar(right))) return at;
    }
    return -1;
}

CreditSpan plain(const QString& text) {
    return CreditSpan{text, std::nullopt, -1};
}

} // namespace

QList<CreditSpan> creditSpans(const QString& displayLine, const QList<ks::ArtistRef>& names) {
    QList<CreditSpan> spans;
    qsizetype position = 0;
    // Without names this starts false, both loops do nothing and the result is empty.
    bool matched = !names.isEmpty();
    for (int i = 0; i < names.size() && matched; ++i) {
        const qsizetype at = findWord(displayLine, names[i].name, position);
        if (at < 0) {
            matched = false;
            break;
        }
        if (at > position) spans.append(plain(displayLine.mid(position, at - position)));
        // The text is cut from the line and keeps its letter case there: "ann feat. Bob" gives
        // "ann", " feat. " and "Bob", with the first and last linked.
        spans.append(CreditSpan{displayLine.mid(at, names[i].name.size()), names[i], i});
        // The next search starts behind this name, so a name listed twice needs two places in the
        // line.
        position = at + names[i].name.size();
    }
    if (matched) {
        if (position < displayLine.size()) spans.append(plain(displayLine.mid(position)));
        return spans;
    }
    // The spans gathered before the miss must go, or those names would show twice.
    spans.clear();
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0) spans.append(plain(QStringLiteral(", ")));
        spans.append(CreditSpan{names[i].name, names[i], i});
    }
    return spans;
}

QList<ks::ArtistRef> trackCreditNames(const ks::Track& track) {
    QList<ks::ArtistRef> names;
    for (const ks::ArtistRef& ref : track.credits())
        if (!ref.name.trimmed().isEmpty()) names.append(ref);
    return names;
}

QList<CreditSpan> trackCreditSpans(const ks::Track& track) {
    if (ids::tagOf(track.id) == QStringLiteral("o")) return {plain(track.artistName)};
    return creditSpans(track.artistName, trackCreditNames(track));
}

QList<CreditSpan> albumCreditSpans(const ks::Album& album, const QString& prefix, const QString& suffix) {
    if (album.artists.isEmpty()) return {plain(prefix + album.artistName + suffix)};
    QList<ks::ArtistRef> names;
    for (const ks::ArtistRef& ref : album.artists)
        if (!ref.name.trimmed().isEmpty()) names.append(ref);
    QList<CreditSpan> spans;
    if (!prefix.isEmpty()) spans.append(plain(prefix));
    spans.append(creditSpans(album.artistName, names));
    if (!suffix.isEmpty()) spans.append(plain(suffix));
    return spans;
}

QString creditSpansText(const QList<CreditSpan>& spans) {
    QString out;
    for (const CreditSpan& span : spans) {
        const QString text = span.text.toHtmlEscaped();
        // The text is filled in last, so a "%1" inside a name is not taken for a placeholder.
        if (span.link) out += QStringLiteral("<a href=\"artist:%1\">%2</a>").arg(span.nameIndex).arg(text);
        else out += text;
    }
    return out;
}

QString creditSpansPlain(const QList<CreditSpan>& spans) {
    QString out;
    for (const CreditSpan& span : spans) out += span.text;
    return out;
}

QString formatDuration(ks::Duration duration) {
    // Part seconds are cut off and a negative duration counts as 0. 3723 s gives h = 1, m = 2, s =
    // 3, shown as 1:02:03.
    const qint64 seconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const qint64 h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h == 0) return QStringLiteral("%1:%2").arg(m).arg(ss);
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(ss);
}

QString formatLength(ks::Duration duration) {
    if (duration > ks::Duration::zero() && duration < std::chrono::minutes(1)) return QStringLiteral("under a minute");
    // Whole minutes only: 119 s is 1min, and 65 minutes split into 1h 5min.
    const qint64 minutes = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::minutes>(duration).count());
    const qint64 h = minutes / 60, m = minutes % 60;
    if (h == 0) return QStringLiteral("%1min").arg(m);
    if (m == 0) return QStringLiteral("%1h").arg(h);
    return QStringLiteral("%1h %2min").arg(h).arg(m);
}

std::optional<QString> displaySummary(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QString lower = trimmed.toLower();
    // The lower-case copy serves these tests alone; the returned text keeps its letter case.
    if (lower.startsWith(QLatin1String("provided to youtube")) || lower.contains(QLatin1String("auto-generated by youtube")))
        return std::nullopt;
    return trimmed;
}

} // namespace app
