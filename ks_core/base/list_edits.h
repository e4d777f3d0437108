#pragma once

#include "ks_core/base/joined_lists.h"
#include "ks_core/base/taken_from_thread.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <thread>
#include <utility>

namespace ks {

// Lets `value` go on a thread of its own: freeing a structure of tens of thousands of small
// allocations would hold the calling thread. A plain detached thread, since a Qt thread object
// would wait for the calling thread's event loop to be deleted, and at quit that loop does not
// run again.
template <typename T>
void letGoOnNewThread(T value) {
    std::thread([value = std::move(value)]() mutable { T gone = std::move(value); }).detach();
}

// Removes the items from `start` to before `end`. A list shared with others is not copied whole
// before the removal: only the items kept are. The items of a large removal from a list of its
// own are let go on a thread of their own.
template <typename T>
void removeRange(QList<T>& list, qsizetype start, qsizetype end) {
    if (start >= end) return;
    const qsizetype removed = end - start;
    const bool large = removed * qsizetype(sizeof(T)) >= joinedHereBelowBytes;
    if (list.isDetached() && !large) {
        list.remove(start, removed);
        return;
    }
    QList<T> kept;
    kept.reserve(list.size() - removed);
    const QList<T>& source = list;
    for (qsizetype i = 0; i < start; ++i) kept.append(source.at(i));
    for (qsizetype i = end; i < source.size(); ++i) kept.append(source.at(i));
    QList<T> old = std::exchange(list, std::move(kept));
    if (large && old.isDetached()) letGoOnNewThread(std::move(old));
}

// `list` with `items` inserted before `at`. A join that moves many bytes of items is made on a
// thread of its own; meanwhile nothing else may change the lists handed in.
template <typename T>
QCoro::Task<QList<T>> withInserted(QList<T> list, qsizetype at, QList<T> items) {
    const auto join = [](const QList<T>& into, qsizetype place, const QList<T>& added) {
        QList<T> joined;
        joined.reserve(into.size() + added.size());
        for (qsizetype i = 0; i < place; ++i) joined.append(into.at(i));
        joined.append(added);
        for (qsizetype i = place; i < into.size(); ++i) joined.append(into.at(i));
        return joined;
    };
    if (items.isEmpty()) co_return list;
    if (list.isEmpty()) co_return items;
    if ((list.size() + items.size()) * qsizetype(sizeof(T)) < joinedHereBelowBytes) co_return join(list, at, items);
    std::function<QList<T>()> work = [list = std::move(list), at, items = std::move(items), join]() mutable {
        QList<T> joined = join(list, at, items);
        list = {};
        items = {};
        return joined;
    };
    co_return co_await takeFromNewThread<QList<T>>(std::move(work));
}

} // namespace ks
