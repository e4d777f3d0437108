/*
 * Measures paragraphs with QTextLayout and searches for the width that balances their lines,
 * keeping results by text, font, available width and scale. A miss costs up to sixteen layouts,
 * which the cache spares on repeated calls.
 */
#include "app/ui/fx/text/balanced_text.h"

#include <QHash>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace app {

namespace {

struct Layout {
    int lines = 0;
    double widest = 0;
};

Layout layOut(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    // A word wider than the line breaks inside itself, so narrow trial widths really raise the
    // line count instead of overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    Layout result;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        ++result.lines;
        result.widest = std::max(result.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return result;
}

QHash<QString, double>& balancedWidths() {
    static QHash<QString, double> widths;
    return widths;
}

} // namespace

int BalancedText::lineCount(const QString& text, const QFont& font, double width) {
    return layOut(text, font, width).lines;
}

double BalancedText::contentWidth(const QString& text, const QFont& font, double width) {
    return layOut(text, font, width).widest;
}

double BalancedText::width(const QString& text, const QFont& font, double available, double textScale) {
    constexpr double unbounded = 1e7;
    // The negated test also catches NaN. Unbounded results bypass the cache.
    if (!(available > 0) || std::isinf(available)) return std::ceil(contentWidth(text, font, unbounded)) + 1;
    // The null characters keep neighbouring parts of the key from running together.
    const QString key = text + QChar(0) + font.key() + QChar(0) + QString::number(available) + QChar(0) +
                        QString::number(textScale);
    if (const auto hit = balancedWidths().constFind(key); hit != balancedWidths().constEnd()) return *hit;

    const int lines = lineCount(text, font, available);
    double upper = available;
    if (lines >= 2) {
        // The upper bound never takes more than the wanted lines. From 400 px, 14 halvings leave a
        // gap of about 0.02 px.
        double lower = 0;
        for (int step = 0; step < 14; ++step) {
            const double mid = (lower + upper) / 2;
            if (lineCount(text, font, mid) <= lines) upper = mid;
            else lower = mid;
        }
    }
    // A widest line of 182.3 px gives 184.
    const double result = std::min(available, std::ceil(contentWidth(text, font, upper)) + 1);
    if (balancedWidths().size() > 200) balancedWidths().clear();
    balancedWidths().insert(key, result);
    return result;
}

void BalancedText::clearCache() {
    balancedWidths().clear();
}

int BalancedText::cacheSize() {
    return static_cast<int>(balancedWidths().size());
}

} // namespace app
