#pragma once

#include <QFont>
#include <QString>

namespace app {

// The width in which a paragraph wraps into lines of even length: the narrowest width (found by
// bisection) that keeps the number of lines it takes at the available width, rounded up plus
// 1 px, never more than the available width. A one-line text gets its own width plus 1 px.
// Widths are kept in a process-wide cache of at most 200 entries. UI thread only.
class BalancedText {
public:
    // `available` <= 0 or infinite means unbounded: the text's natural width plus 1 px.
    static double width(const QString& text, const QFont& font, double available, double textScale = 1.0);
    // The number of lines the text takes at a width, laid out as the Text item lays it out.
    static int lineCount(const QString& text, const QFont& font, double width);
    // The widest line of the text laid out at a width.
    static double contentWidth(const QString& text, const QFont& font, double width);
    static void clearCache();
    static int cacheSize();
};

} // namespace app
