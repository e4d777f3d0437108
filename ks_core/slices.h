#pragma once

// Loops over long lists that run on the UI thread without holding it: each loop gives way to the
// event loop whenever it has run for the slicer's budget since it last gave way.

#include "ks_core/clock.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <algorithm>
#include <exception>
#include <memory>
#include <numeric>
#include <optional>
#include <type_traits>
#include <vector>

namespace ks {

// The time budget of one loop: due once it has run 2 ms since it started or last paused.
// A slicer belongs to one loop and is never shared between loops.
class Slicer {
public:
    static constexpr qint64 budgetUs = 2000;

    explicit Slicer(const Clock& clock = Clock::system());

    bool isDue() const { return clock_.monotonicUs() - startUs_ >= budgetUs; }

    // Lets the event loop handle everything already queued (a zero-delay timer), then restarts
    // the budget. Loops call it only when the slicer is due.
    QCoro::Task<void> pause();

private:
    const Clock& clock_;
    qint64 startUs_;
};

namespace detail {

// Lists shorter than this are mapped and filtered without a slicer.
inline constexpr qsizetype unslicedBelow = 200;

inline constexpr qint32 sortRunLength = 1024;
inline constexpr qsizetype eachBatchSize = 150;

// The merge walk and the final placement do so little per index that reading the stopwatch
// after each one would cost more than the work: a read waits for the memory loads in flight.
// They test the budget after every 16th index instead, a few microseconds late at most.
inline constexpr qsizetype stepsPerBudgetTest = 16;

// The sorted permutation of 0 .. count-1 under `compare`, a total order on indices (ties broken
// by index), so the result is stable. Runs of 1024 indices are sorted in memory, then merged in
// pairs until one run is left. The work is done in steps that end when the slicer is due.
template <typename Compare>
class IndexSort {
public:
    // The buffers are filled as the work goes on, so that touching their memory is sliced too.
    IndexSort(qint32 count, Compare compare) : compare_(std::move(compare)), count_(count) {
        order_.reserve(count);
        merged_.reserve(count);
    }

    // Sorts and merges until the slicer is due; returns whether the permutation is complete.
    bool stepUntilDue(const Slicer& slicer) {
        while (qsizetype(order_.size()) < count_) {
            const qint32 from = qint32(order_.size());
            const qint32 to = std::min(count_, from + sortRunLength);
            for (qint32 index = from; index < to; ++index) order_.push_back(index);
            std::sort(order_.begin() + from, order_.end(), [this](qint32 a, qint32 b) { return compare_(a, b) < 0; });
            if (slicer.isDue()) return false;
        }
        while (width_ < count_) {
            if (!mergePairUntilDue(slicer)) return false;
            if (qsizetype(merged_.size()) == count_) {
                order_.swap(merged_);
                merged_.clear();
                width_ *= 2;
            }
        }
        return true;
    }

    std::vector<qint32> take() { return std::move(order_); }

private:
    // Merges the pair of runs that starts where the merged indices end. It walks both runs from
    // the front and takes the right run's next index only when the left one's compares greater;
    // what is left of either run is copied without tests.
    bool mergePairUntilDue(const Slicer& slicer) {
        if (!inPair_) startPair(qsizetype(merged_.size()));
        while (left_ < middle_ && right_ < to_) {
            merged_.push_back(compare_(order_[left_], order_[right_]) > 0 ? order_[right_++] : order_[left_++]);
            if (merged_.size() % stepsPerBudgetTest == 0 && slicer.isDue()) return false;
        }
        merged_.insert(merged_.end(), order_.begin() + left_, order_.begin() + middle_);
        merged_.insert(merged_.end(), order_.begin() + right_, order_.begin() + to_);
        inPair_ = false;
        return true;
    }

    void startPair(qsizetype from) {
        inPair_ = true;
        left_ = from;
        middle_ = right_ = std::min<qsizetype>(count_, from + width_);
        to_ = std::min<qsizetype>(count_, from + 2 * width_);
    }

    Compare compare_;
    qint32 count_;
    std::vector<qint32> order_, merged_;
    bool inPair_ = false;
    qsizetype width_ = sortRunLength, left_ = 0, middle_ = 0, right_ = 0, to_ = 0;
};

template <typename Compare>
QCoro::Task<std::vector<qint32>> sortedTotal(qint32 count, Compare compare, Slicer& slicer) {
    IndexSort<Compare> sort(count, std::move(compare));
    while (!sort.stepUntilDue(slicer)) co_await slicer.pause();
    co_return sort.take();
}

template <typename T>
QCoro::Task<QList<T>> placed(const QList<T>& items, const std::vector<qint32>& order, Slicer& slicer) {
    QList<T> result;
    result.reserve(items.size());
    for (const qint32 index : order) {
        result.append(items[index]);
        if (result.size() % stepsPerBudgetTest == 0 && slicer.isDue()) co_await slicer.pause();
    }
    co_return result;
}

// Drops the values one by one: releasing many shared texts at once would hold the thread.
template <typename T>
QCoro::Task<void> releaseInSlices(std::vector<T>& values, Slicer& slicer) {
    for (T& value : values) {
        value = T();
        if (slicer.isDue()) co_await slicer.pause();
    }
    values.clear();
}

inline int orderOfIndices(qint32 i, qint32 j) { return i < j ? -1 : (i > j ? 1 : 0); }

// One batch of eachAtOnce: the first failure in time among its actions.
struct BatchOutcome {
    std::exception_ptr firstFailure;
};

template <typename Started>
QCoro::Task<void> watchAction(Started started, std::shared_ptr<BatchOutcome> outcome) {
    try {
        co_await started;
    } catch (...) {
        if (!outcome->firstFailure) outcome->firstFailure = std::current_exception();
    }
}

// Starts the action on every item of [from, to) in order; completes when every started action
// has, failing with the first failure among them. An action that throws before handing back its
// task stops the starts; the batch then waits for the actions already started and fails with
// what was thrown.
template <typename T, typename Action>
QCoro::Task<void> roundOf(const QList<T>& items, qsizetype from, qsizetype to, Action& action) {
    auto outcome = std::make_shared<BatchOutcome>();
    std::vector<QCoro::Task<void>> watchers;
    watchers.reserve(to - from);
    std::exception_ptr thrown;
    for (qsizetype i = from; i < to; ++i) {
        try {
            watchers.push_back(watchAction(action(items[i]), outcome));
        } catch (...) {
            thrown = std::current_exception();
            break;
        }
    }
    for (auto& watcher : watchers) co_await watcher;
    if (thrown) std::rethrow_exception(thrown);
    if (outcome->firstFailure) std::rethrow_exception(outcome->firstFailure);
}

} // namespace detail

// The transform of each item, in item order.
template <typename T, typename Transform>
QCoro::Task<QList<std::decay_t<std::invoke_result_t<Transform&, const T&>>>>
mapInSlices(const QList<T> items, Transform transform, const Clock& clock = Clock::system()) {
    QList<std::decay_t<std::invoke_result_t<Transform&, const T&>>> result;
    result.reserve(items.size());
    if (items.size() < detail::unslicedBelow) {
        for (const T& item : items) result.append(transform(item));
        co_return result;
    }
    Slicer slicer(clock);
    for (const T& item : items) {
        result.append(transform(item));
        if (slicer.isDue()) co_await slicer.pause();
    }
    co_return result;
}

// The items for which the test holds, in order.
template <typename T, typename Test>
QCoro::Task<QList<T>> whereInSlices(const QList<T> items, Test test, const Clock& clock = Clock::system()) {
    QList<T> result;
    if (items.size() < detail::unslicedBelow) {
        for (const T& item : items)
            if (test(item)) result.append(item);
        co_return result;
    }
    Slicer slicer(clock);
    for (const T& item : items) {
        if (test(item)) result.append(item);
        if (slicer.isDue()) co_await slicer.pause();
    }
    co_return result;
}

// The items ordered by the text key of each (plain UTF-16 code-unit order); equal keys keep
// their input order. Each key is computed once.
template <typename T, typename KeyOf>
QCoro::Task<QList<T>> sortedInSlices(const QList<T> items, KeyOf keyOf, const Clock& clock = Clock::system()) {
    Slicer slicer(clock);
    std::vector<QString> keys;
    keys.reserve(items.size());
    for (const T& item : items) {
        keys.push_back(keyOf(item));
        if (slicer.isDue()) co_await slicer.pause();
    }
    // Named, not passed as a temporary: GCC 12 destroys a lambda temporary handed to a coroutine
    // inside a co_await expression twice.
    const auto byKeys = [&keys](qint32 i, qint32 j) {
        const int byKey = keys[i].compare(keys[j]);
        return byKey != 0 ? byKey : detail::orderOfIndices(i, j);
    };
    const auto order = co_await detail::sortedTotal(qint32(items.size()), byKeys, slicer);
    QList<T> sorted = co_await detail::placed(items, order, slicer);
    co_await detail::releaseInSlices(keys, slicer);
    co_return sorted;
}

// The items ordered by `compare` (negative, zero or positive); items that compare equal keep
// their input order.
template <typename T, typename Compare>
QCoro::Task<QList<T>> sortedByInSlices(const QList<T> items, Compare compare, const Clock& clock = Clock::system()) {
    Slicer slicer(clock);
    const auto byItems = [&items, &compare](qint32 i, qint32 j) { // named: see sortedInSlices
        const int byItem = compare(items[i], items[j]);
        return byItem != 0 ? byItem : detail::orderOfIndices(i, j);
    };
    const auto order = co_await detail::sortedTotal(qint32(items.size()), byItems, slicer);
    co_return co_await detail::placed(items, order, slicer);
}

// Whether no item compares greater than the item after it.
template <typename T, typename Compare>
QCoro::Task<bool> isSortedInSlices(const QList<T> list, Compare compare, const Clock& clock = Clock::system()) {
    Slicer slicer(clock);
    for (qsizetype i = 0; i + 1 < list.size(); ++i) {
        if (compare(list[i], list[i + 1]) > 0) co_return false;
        if (slicer.isDue()) co_await slicer.pause();
    }
    co_return true;
}

// Runs the asynchronous action on every item, 150 at a time: the next batch starts while the one
// before it finishes, so at most two batches run at once. When a batch fails, the batch started
// after it is waited for, no further batch starts, and the call fails with the first batch's error.
template <typename T, typename Action>
QCoro::Task<void> eachAtOnce(const QList<T> items, Action action, const Clock& clock = Clock::system()) {
    Slicer slicer(clock);
    std::optional<QCoro::Task<void>> previous;
    for (qsizetype from = 0; from < items.size(); from += detail::eachBatchSize) {
        auto started = detail::roundOf(items, from, std::min(items.size(), from + detail::eachBatchSize), action);
        if (previous) {
            std::exception_ptr failure;
            try {
                co_await *previous;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                try {
                    co_await started;
                } catch (...) {
                }
                std::rethrow_exception(failure);
            }
        }
        if (slicer.isDue()) co_await slicer.pause();
        previous.emplace(std::move(started));
    }
    if (previous) co_await *previous;
}

} // namespace ks
