/*
 * Computes header positions in one pass from plain sizes, with the row's top left as the origin.
 * Controls and actions are first tried on a single line beside the title; if their summed width
 * does not fit, the controls are broken into lines and the actions go underneath. The wrapped
 * block is laid out from y = 0 and moved down at the end, once its height is known. The QML side
 * converts maps to sizes, calls the same function and turns the result back into a map.
 */
#include "app/ui/library/common/page_header_layout.h"

#include <algorithm>

namespace app {

namespace {

// A run of neighbouring controls, given by index into the control list; width includes the gaps
// between them and height is that of the tallest.
struct Line {
    qsizetype first = 0;
    qsizetype count = 0;
    double width = 0;
    double height = 0;
};

// The controls in lines that fit the area's width (a control wider than the area has a line of its own).
QList<Line> linesOf(const QList<QSizeF>& controls, double areaWidth) {
    QList<Line> lines;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QSizeF& size = controls[i];
        if (!lines.isEmpty()) {
            Line& last = lines.last();
            // Greedy fill: with widths 100, 100, 100 and an area of 250, the second gives 208 and
            // stays, the third would give 316 and opens a new line with first = 2.
            const double wider = last.width + PageHeaderLayout::controlGap + size.width();
            if (wider <= areaWidth) {
                last.width = wider;
                last.height = std::max(last.height, size.height());
                ++last.count;
                continue;
            }
        }
        lines.append(Line{i, 1, size.width(), size.height()});
    }
    return lines;
}

} // namespace

PageHeaderLayout PageHeaderLayout::place(double width, QSizeF title, const QList<QSizeF>& controls, QSizeF actions) {
    PageHeaderLayout layout;
    const bool hasActions = actions.width() > 0;
    if (controls.isEmpty()) {
        const double row = std::max(title.height(), actions.height());
        layout.actions = QPointF(width - actions.width(), row - actions.height());
        layout.titleY = row - title.height();
        layout.height = row;
        return layout;
    }
    const double areaX = title.width() + titleGap;
    // A title wider than the row would make this negative; at 0 each control of positive width
    // gets its own line.
    const double areaWidth = std::max(0.0, width - areaX);
    // Starts one gap below zero because the loop adds a gap before every control, the first
    // included: two controls of 100 give 208.
    double controlsWidth = -controlGap;
    double lineHeight = hasActions ? actions.height() : 0;
    for (const QSizeF& size : controls) {
        controlsWidth += controlGap + size.width();
        lineHeight = std::max(lineHeight, size.height());
    }
    const double actionsRoom = hasActions ? actionsGap + actions.width() : 0;
    layout.controls.resize(controls.size());

    // Example: width 600, title 200x40, two controls 100x32, actions 120x36. The area is 384 and
    // 208 + 136 = 344 fits, so the controls start at x = 256 and 364, y = 6, and the actions at
    // 480, 4.
    if (controlsWidth + actionsRoom <= areaWidth) {
        const double row = std::max(title.height(), lineHeight);
        const double top = row - lineHeight;
        double x = width - actionsRoom - controlsWidth;
        for (qsizetype i = 0; i < controls.size(); ++i) {
            layout.controls[i] = QPointF(x, top + (lineHeight - controls[i].height()) / 2);
            x += controls[i].width() + controlGap;
        }
        layout.actions = QPointF(width - actions.width(), top + (lineHeight - actions.height()) / 2);
        layout.titleY = row - title.height();
        layout.height = row;
        return layout;
    }

    layout.actionsBelowControls = hasActions;
    const QList<Line> lines = linesOf(controls, areaWidth);
    double y = 0;
    for (const Line& line : lines) {
        double x = width - line.width;
        for (qsizetype i = line.first; i < line.first + line.count; ++i) {
            layout.controls[i] = QPointF(x, y + (line.height - controls[i].height()) / 2);
            x += controls[i].width() + controlGap;
        }
        y += line.height + controlGap;
    }
    // Takes off the gap added after the last line: two lines of 32 leave y = 80 and a block of 72,
    // so the actions start at 82.
    double block = y - controlGap;
    if (hasActions) {
        layout.actions = QPointF(width - actions.width(), block + actionsBelow);
        block += actionsBelow + actions.height();
    }
    const double row = std::max(title.height(), block);
    // The block stands on the row's bottom, as the title does.
    const double top = row - block;
    // The row height depends on the whole block, so this shift has to wait until the actions are
    // counted; it is 0 when the block is at least as tall as the title.
    for (QPointF& point : layout.controls) point.ry() += top;
    layout.actions.ry() += top;
    layout.titleY = row - title.height();
    layout.height = row;
    return layout;
}

QVariantMap PageHeaderRules::place(double width, double titleWidth, double titleHeight, const QVariantList& controls,
                                   double actionsWidth, double actionsHeight) const {
    QList<QSizeF> sizes;
    for (const QVariant& control : controls) {
        const QVariantMap size = control.toMap();
        sizes.append(QSizeF(size.value(QStringLiteral("width")).toDouble(), size.value(QStringLiteral("height")).toDouble()));
    }
    const PageHeaderLayout layout =
        PageHeaderLayout::place(width, QSizeF(titleWidth, titleHeight), sizes, QSizeF(actionsWidth, actionsHeight));
    QVariantList points;
    for (const QPointF& point : layout.controls)
        points.append(QVariantMap{{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}});
    return {{QStringLiteral("controls"), points},
            {QStringLiteral("actionsX"), layout.actions.x()},
            {QStringLiteral("actionsY"), layout.actions.y()},
            {QStringLiteral("titleY"), layout.titleY},
            {QStringLiteral("height"), layout.height},
            {QStringLiteral("below"), layout.actionsBelowControls}};
}

} // namespace app
