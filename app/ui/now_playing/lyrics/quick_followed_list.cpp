/*
 * Moves and measures a list drawn in QML, asking the view for its parts by property name on each
 * call, so that no pointer to a part is kept. When the view is gone or a part is missing, the
 * lookup gives null and the queries answer 0, false or nothing. Offsets are contentY values of the
 * flickable, while row spans are measured within the content column.
 */
#include "app/ui/now_playing/lyrics/quick_followed_list.h"

#include <QVariant>

namespace app {

QuickFollowedList::QuickFollowedList(QQuickItem* view) : view_(view) {}

QQuickItem* QuickFollowedList::part(const char* name) const {
    return view_ ? view_->property(name).value<QQuickItem*>() : nullptr;
}

bool QuickFollowedList::hasPosition() const {
    QQuickItem* flickable = part("flickable");
    QQuickItem* content = part("content");
    return flickable && content && flickable->height() > 0 && content->height() > 0;
}

double QuickFollowedList::offset() const {
    QQuickItem* flickable = part("flickable");
    return flickable ? flickable->property("contentY").toDouble() : 0;
}

double QuickFollowedList::minOffset() const {
    QQuickItem* flickable = part("flickable");
    return flickable ? flickable->property("originY").toDouble() : 0;
}

double QuickFollowedList::maxOffset() const {
    QQuickItem* flickable = part("flickable");
    if (!flickable) return 0;
    // With an origin of 0, content 1000 high and a view 400 high this gives 600. It falls below
    // minOffset() when the content is shorter than the view, so a caller that clamps must allow
    // for that.
    return minOffset() + flickable->property("contentHeight").toDouble() - flickable->height();
}

double QuickFollowedList::viewHeight() const {
    QQuickItem* flickable = part("flickable");
    return flickable ? flickable->height() : 0;
}

std::optional<std::pair<double, double>> QuickFollowedList::rowSpan(int index) const {
    QQuickItem* content = part("content");
    QQuickItem* repeater = part("repeater");
    if (!content || !repeater) return std::nullopt;
    // The column places its rows when it is polished; measure them where it will draw them.
    content->ensurePolished();
    QQuickItem* row = nullptr;
    // The row stays null when the call fails or the repeater has no item at that index.
    QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
    if (!row || row->height() <= 0) return std::nullopt;
    const QPointF top = row->mapToItem(content, QPointF(0, 0));
    return std::pair(top.y(), top.y() + row->height());
}

bool QuickFollowedList::scrolling() const { return view_ && view_->property("scrolling").toBool(); }

void QuickFollowedList::jumpTo(double offset) {
    if (QQuickItem* flickable = part("flickable")) flickable->setProperty("contentY", offset);
}

void QuickFollowedList::glideTo(double offset, bool animate) {
    // A QML function with untyped parameters takes them as QVariant, hence the argument types.
    if (view_)
        QMetaObject::invokeMethod(view_, "glideTo", Q_ARG(QVariant, offset), Q_ARG(QVariant, animate));
}

} // namespace app
