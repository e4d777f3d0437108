/*
 * Keeps one field key in current_ and one in refocus_. end ignores a field that is not current,
 * move sets either key from the order, and takeRefocus hands the second out once. Changes of
 * current_ are signalled through changed().
 */
#include "app/ui/info/inspector_editing.h"

namespace app {

InspectorEditing::InspectorEditing(Order order, QObject* parent) : QObject(parent), order_(std::move(order)) {}

void InspectorEditing::begin(const QString& field) {
    if (field.isEmpty() || field == current_) return;
    current_ = field;
    refocus_.clear();
    Q_EMIT changed();
}

void InspectorEditing::end(const QString& field, bool refocus) {
    if (current_.isEmpty() || field != current_) return;
    current_.clear();
    refocus_ = refocus ? field : QString();
    Q_EMIT changed();
}

void InspectorEditing::close() {
    if (current_.isEmpty()) return;
    current_.clear();
    Q_EMIT changed();
}

void InspectorEditing::move(const QString& field, bool backwards) {
    const QStringList order = order_ ? order_() : QStringList();
    qsizetype at = order.indexOf(field);
    // An unknown field stays at -1; without the check, Tab would take it to 0, the first field.
    if (at >= 0) at += backwards ? -1 : 1;
    const QString target = at >= 0 && at < order.size() ? order.at(at) : QString();
    current_ = target;
    refocus_ = target.isEmpty() ? field : QString();
    Q_EMIT changed();
}

bool InspectorEditing::takeRefocus(const QString& field) {
    if (refocus_.isEmpty() || field != refocus_) return false;
    refocus_.clear();
    return true;
}

} // namespace app
