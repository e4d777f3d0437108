/*
 * Builds the comparison key in stages: lower-casing, letter-by-letter replacement through a lookup
 * table, joining of the words with blanks, and removal of "the" at either end. The order matters,
 * because the joining stage keeps no accented Latin letter: one that had not been replaced by then
 * would split its word. The table is made on the first call and only read afterwards.
 */
#include "app/artwork/fold_name.h"

#include <QHash>

namespace app {

namespace {

// The plain writing of the accented lower-case letters that names from outside use.
const QHash<char16_t, QString>& plainLetters() {
    static const QHash<char16_t, QString> table = [] {
        QHash<char16_t, QString> made;
        const auto add = [&made](const char16_t* letters, const char* plain) {
            for (const char16_t* letter = letters; *letter; ++letter) made.insert(*letter, QString::fromLatin1(plain));
        };
        add(u"àáâãäåāăą", "a");
        add(u"æ", "ae");
        add(u"çćč", "c");
        add(u"ďđð", "d");
        add(u"èéêëēėęě", "e");
        add(u"ğ", "g");
        add(u"ìíîïīįı", "i");
        add(u"ł", "l");
        add(u"ñńň", "n");
        add(u"òóôõöøōő", "o");
        add(u"œ", "oe");
        add(u"ř", "r");
        add(u"śšş", "s");
        add(u"ß", "ss");
        add(u"ťţ", "t");
        add(u"þ", "th");
        add(u"ùúûüūůű", "u");
        add(u"ýÿ", "y");
        add(u"źżž", "z");
        return made;
    }();
    return table;
}

bool isApostrophe(char16_t c) { return c == u'\'' || c == u'\u2019' || c == u'`' || c == u'\u00b4'; }

// Lists no capitals, since the text is lower-cased before it gets here; an "A" would count as a
// separator.
bool isKept(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= 0x0370 && c <= 0x03FF) ||
           (c >= 0x0400 && c <= 0x04FF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF);
}

} // namespace

QString foldName(const QString& name) {
    const QString lower = name.toLower();
    const QHash<char16_t, QString>& table = plainLetters();
    QString plain;
    plain.reserve(lower.size());
    for (const QChar c : lower) {
        // Dropped, not turned into a blank, so that "don't" becomes "dont" and stays one word.
        if (isApostrophe(c.unicode())) continue;
        if (c.unicode() < 0x80) { // the table holds no plain ASCII letter
            plain += c;
            continue;
        }
        const auto found = table.constFind(c.unicode());
        if (found != table.cend()) plain += *found;
        else plain += c;
    }
    // "&" and "+" with the white space around them read as " and "; every other run of what is
    // not kept becomes one blank.
    QString spaced;
    spaced.reserve(plain.size() + 8);
    bool blank = false;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const char16_t c = plain.at(i).unicode();
        if (c == u'&' || c == u'+') {
            while (spaced.endsWith(u' ')) spaced.chop(1);
            spaced += QStringLiteral(" and ");
            // The text now ends in a blank, so separators that follow add no second one: "a &- b"
            // gives "a and b".
            blank = true;
            while (i + 1 < plain.size() && plain.at(i + 1).isSpace()) ++i;
        } else if (isKept(c)) {
            spaced += plain.at(i);
            blank = false;
        } else if (!blank) {
            spaced += u' ';
            blank = true;
        }
    }
    QString folded = spaced.trimmed();
    // The blank is part of the match: "theatre" keeps its start, and a name that is just "the"
    // stays whole.
    if (folded.startsWith(QLatin1String("the "))) folded.remove(0, 4);
    if (folded.endsWith(QLatin1String(" the"))) folded.chop(4);
    return folded.trimmed();
}

} // namespace app
