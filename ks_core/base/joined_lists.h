#pragma once

#include "ks_core/base/taken_from_thread.h"

#include <QCoroTask>
#include <QList>

#include <algorithm>
#include <functional>
#include <vector>

namespace ks {

// Joins lists where the call is while they move fewer bytes of items than this; from this many
// on, on a thread of its own.
inline constexpr qsizetype joinedHereBelowBytes = 65'536;

// `lists` appended to `into` in order, with room for at least `room` items made first. Moving
// thousands of large records into fresh memory (which faults in page by page) and freeing the
// emptied lists would hold the calling thread, so from `joinedHereBelowBytes` moved on that is
// done on a thread of its own; meanwhile nothing else may touch the lists.
template <typename T>
QCoro::Task<QList<T>> joinedLists(QList<T> into, std::vector<QList<T>> lists, qsizetype room = 0) {
    const auto join = [](QList<T>& target, std::vector<QList<T>>& parts, qsizetype wanted) {
        if (target.capacity() < wanted) target.reserve(wanted);
        for (QList<T>& part : parts) {
            if (target.isEmpty() && target.capacity() < part.size()) {
                target = std::move(part); // taken whole: nothing to move item by item
            } else {
                target.append(std::move(part));
            }
            part = QList<T>(); // its emptied items go now, not once every list is joined
        }
        parts.clear();
    };
    // A single list joined onto nothing is taken whole.
    const bool takenWhole = into.isEmpty() && lists.size() == 1 && std::max(into.capacity(), room) < lists.front().size();
    qsizetype incoming = 0;
    for (const QList<T>& part : lists) incoming += part.size();
    const qsizetype total = into.size() + incoming;
    // Growing the list moves the items it already holds too.
    const qsizetype moved = incoming + (into.capacity() < std::max(total, room) ? into.size() : 0);
    if (takenWhole || moved * qsizetype(sizeof(T)) < joinedHereBelowBytes) {
        join(into, lists, room);
        co_return into;
    }
    std::function<QList<T>()> work = [into = std::move(into), lists = std::move(lists), room, join]() mutable {
        join(into, lists, room);
        return std::move(into);
    };
    co_return co_await takeFromNewThread<QList<T>>(std::move(work));
}

} // namespace ks
