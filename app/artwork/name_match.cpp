/*
 * Grades how well two names agree, cuts edition remarks off titles and quotes texts for search
 * queries. Names are folded first and then compared, for equality and after that for whole words
 * of one inside the other. Edition remarks are found by two patterns at the end of the title and
 * judged by a fixed set of words. The set and the patterns are built on first use and only read
 * afterwards.
 */
#include "app/artwork/name_match.h"

#include "app/artwork/fold_name.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace app {

namespace {

// These are looked up with pieces of a folded text, so a new word must be written the way foldName
// gives it.
const QSet<QString>& editionWords() {
    static const QSet<QString> words{
        QStringLiteral("deluxe"),    QStringLiteral("edition"),     QStringLiteral("remaster"),
        QStringLiteral("remastered"), QStringLiteral("expanded"),   QStringLiteral("anniversary"),
        QStringLiteral("bonus"),     QStringLiteral("reissue"),     QStringLiteral("version"),
        QStringLiteral("special"),   QStringLiteral("collector"),   QStringLiteral("collectors"),
        QStringLiteral("mono"),      QStringLiteral("stereo"),      QStringLiteral("explicit"),
        QStringLiteral("clean"),     QStringLiteral("disc"),        QStringLiteral("cd"),
        QStringLiteral("lp"),        QStringLiteral("ep"),          QStringLiteral("single"),
        QStringLiteral("super")};
    return words;
}

// Matches the last bracketed remark only, with its inner text as group 1: in "Album (Live)
// [Deluxe]" that is "Deluxe".
const QRegularExpression& bracketTail() {
    static const QRegularExpression pattern(QStringLiteral("\\s*[\\(\\[]([^\\)\\]]*)[\\)\\]]\\s*$"));
    return pattern;
}

// The dash needs a blank on both sides, so a hyphen within a word does not split the title. A
// remark that holds a dash itself is not matched.
const QRegularExpression& dashTail() {
    static const QRegularExpression pattern(QStringLiteral("\\s+[-\u2013\u2014]\\s+([^-\u2013\u2014]+)$"));
    return pattern;
}

// One edition word is enough, and it must be a whole piece: "disc" counts, "discovery" does not.
bool namesAnEdition(const QString& remark) {
    const QStringList pieces = foldName(remark).split(u' ');
    for (const QString& piece : pieces)
        if (editionWords().contains(piece)) return true;
    return false;
}

} // namespace

QString toString(NameMatch match) {
    switch (match) {
    case NameMatch::none: return QStringLiteral("NameMatch.none");
    case NameMatch::partial: return QStringLiteral("NameMatch.partial");
    case NameMatch::exact: return QStringLiteral("NameMatch.exact");
    }
    return {};
}

NameMatch matchName(const QString& a, const QString& b) { return matchFolded(foldName(a), foldName(b)); }

NameMatch matchFolded(const QString& first, const QString& second) {
    if (first.isEmpty() || second.isEmpty()) return NameMatch::none;
    if (first == second) return NameMatch::exact;
    const bool firstShorter = first.size() <= second.size();
    const QString& shorter = firstShorter ? first : second;
    const QString& longer = firstShorter ? second : first;
    // Blanks are left out of the length, so "a b c" counts as three letters and is too short,
    // while "abba" goes on to the search.
    if (shorter.size() - shorter.count(u' ') < 4) return NameMatch::none;
    // Whole words: the shorter name inside the longer one, with a blank or an end on either side.
    for (qsizetype at = longer.indexOf(shorter); at >= 0; at = longer.indexOf(shorter, at + 1)) {
        // The first find may lie inside a word, so the loop goes on: "rain" in "train rain" is
        // rejected at 1, where a "t" stands before it, and accepted at 6.
        const qsizetype end = at + shorter.size();
        if ((at == 0 || longer.at(at - 1) == u' ') && (end == longer.size() || longer.at(end) == u' '))
            return NameMatch::partial;
    }
    return NameMatch::none;
}

QString stripEdition(const QString& title) {
    QString text = title.trimmed();
    for (;;) {
        QRegularExpressionMatch match = bracketTail().match(text);
        if (!match.hasMatch()) match = dashTail().match(text);
        // A remark that starts at 0 is the whole title, and cutting it would leave nothing.
        if (!match.hasMatch() || match.capturedStart() == 0) return text;
        if (!namesAnEdition(match.captured(1))) return text;
        // Each round shortens the text, so the loop ends: "Album (Deluxe Edition) [Remastered]"
        // becomes "Album (Deluxe Edition)", then "Album".
        text = text.left(match.capturedStart()).trimmed();
    }
}

QString phrase(const QString& text) {
    QString escaped = text;
    // Backslashes come first; in the other order the ones put before the quotes would be doubled
    // too.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace app
