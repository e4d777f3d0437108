#pragma once

#include <QString>

namespace app {

// How well two names agree; a better grade has a higher value, and grades are added up.
enum class NameMatch {
    none = 0,    // they do not agree
    partial = 1, // the shorter folded name stands as whole words inside the longer one
    exact = 2,   // the folded names are equal
};

QString toString(NameMatch match); // "NameMatch.exact"
constexpr int valueOf(NameMatch match) { return int(match); }
constexpr NameMatch better(NameMatch a, NameMatch b) { return valueOf(b) > valueOf(a) ? b : a; }

// The grade of two names, the same both ways round. A folded name of fewer than four letters
// (blanks not counted) is never a partial match.
NameMatch matchName(const QString& a, const QString& b);
// The same grade for names that are folded already (as `foldName` gives them), for rankings that
// compare one name with many.
NameMatch matchFolded(const QString& first, const QString& second);

// The title without the trailing remarks that name an edition ("(Deluxe Edition)", " - 2011
// Remaster"), taken off from the end inward up to the first remark that names none; a remark that
// is the whole title stays.
QString stripEdition(const QString& title);

// The text as one quoted phrase of a search query, backslashes and double quotes escaped.
QString phrase(const QString& text);

} // namespace app
