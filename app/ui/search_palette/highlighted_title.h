#pragma once

#include <QString>

namespace app {

// A title with the part that matched the query: the text before its first occurrence, the
// occurrence, and the rest. Without a match the whole title is `before`.
struct HighlightedTitle {
    QString before;
    QString match;
    QString after;

    // The query is trimmed and lower-cased and looked for in the lower-cased title; the pieces
    // are cut from the title itself, so they keep its letter case, and where lower-casing changes
    // the length of a title they never reach beyond it.
    static HighlightedTitle of(const QString& title, const QString& query);

    // The pieces as styled text for one Text item: every piece escaped, so that a title that
    // looks like markup shows as written, the match underlined in `colour`.
    QString styled(const QString& colour) const;
};

} // namespace app
