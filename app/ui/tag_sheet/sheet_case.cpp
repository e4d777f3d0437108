/*
 * Rewrites a text in one of four letter cases. Upper and lower case go straight through Qt, while
 * title and sentence case find their words and letters with Unicode-aware patterns. Title case
 * rebuilds the text word by word and copies whatever lies between the words, so spaces and
 * punctuation survive.
 */
#include "app/ui/tag_sheet/sheet_case.h"

#include <QRegularExpression>
#include <QSet>

namespace app {

namespace {

const QSet<QString>& smallWords() {
    static const QSet<QString> words{
        QStringLiteral("a"),   QStringLiteral("an"), QStringLiteral("the"), QStringLiteral("and"),
        QStringLiteral("but"), QStringLiteral("or"), QStringLiteral("nor"), QStringLiteral("for"),
        QStringLiteral("so"),  QStringLiteral("yet"), QStringLiteral("as"), QStringLiteral("at"),
        QStringLiteral("by"),  QStringLiteral("in"), QStringLiteral("of"),  QStringLiteral("on"),
        QStringLiteral("to"),  QStringLiteral("up"), QStringLiteral("vs"),  QStringLiteral("via"),
        QStringLiteral("per"),
    };
    return words;
}

QRegularExpression unicode(const QString& pattern) {
    // The option makes `\b` go by Unicode letters; without it, an "i" right after "é" would count
    // as standing alone.
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// The first character upper-cased, the rest as given.
QString capitalised(const QString& word) {
    if (word.isEmpty()) return word;
    // A character outside the basic plane takes two code units.
    const qsizetype first = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    return word.left(first).toUpper() + word.mid(first);
}

bool shortCapitals(const QString& word) {
    // The last test demands a letter that has a case: "DJ" passes, "123" does not.
    return word.size() <= 3 && word == word.toUpper() && word != word.toLower();
}

QString titleCase(const QString& text) {
    // An apostrophe between letters belongs to the word, so "don't" becomes "Don't" and not
    // "Don'T".
    static const QRegularExpression wordPattern = unicode(QStringLiteral("[\\p{L}\\p{N}]+(?:['\u2019][\\p{L}\\p{N}]+)*"));
    static const QRegularExpression lowerLetter = unicode(QStringLiteral("\\p{Ll}"));
    const bool hasLower = text.contains(lowerLetter);
    QList<QRegularExpressionMatch> words;
    for (auto it = wordPattern.globalMatch(text); it.hasNext();) words.append(it.next());
    QString result;
    qsizetype copied = 0;
    for (qsizetype index = 0; index < words.size(); ++index) {
        const QRegularExpressionMatch& match = words[index];
        result += text.mid(copied, match.capturedStart() - copied);
        const QString word = match.captured();
        const QString lower = word.toLower();
        // Tested before the small words, so "OF" in "Best OF all" stays as written. In "THE DJ" no
        // letter is lower case, so the result is "The Dj".
        if (hasLower && shortCapitals(word))
            result += word;
        else if (smallWords().contains(lower) && index > 0 && index < words.size() - 1)
            result += lower;
        else
            result += capitalised(lower);
        copied = match.capturedEnd();
    }
    // Adds what follows the last word, or the whole text when it has no word.
    return result + text.mid(copied);
}

QString sentenceCase(const QString& text) {
    static const QRegularExpression standaloneI = unicode(QStringLiteral("\\bi\\b"));
    static const QRegularExpression letter = unicode(QStringLiteral("\\p{L}"));
    QString result = text.toLower();
    result.replace(standaloneI, QStringLiteral("I"));
    // Looks for the first letter, not the first character: "(LIVE) SET" becomes "(Live) set".
    const QRegularExpressionMatch first = letter.match(result);
    if (first.hasMatch())
        result = result.left(first.capturedStart()) + first.captured().toUpper() + result.mid(first.capturedEnd());
    return result;
}

} // namespace

QString recased(SheetCase mode, const QString& text) {
    switch (mode) {
    case SheetCase::title: return titleCase(text);
    case SheetCase::sentence: return sentenceCase(text);
    case SheetCase::upper: return text.toUpper();
    case SheetCase::lower: return text.toLower();
    }
    // Reached only by a value outside the enumerators.
    return text;
}

} // namespace app
