#pragma once

// Loops over long lists that run on the UI thread without holding it: each loop gives way to the
// event loop whenever it has run for the slicer's budget since it last gave way.

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>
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
    // A slicer of a loop that works in `owner`: a pause that ends after the owner went throws a
    // GoneError, so that the loop does not go on into it.
    Slicer(const Clock& clock, std::weak_ptr<const void> owner);

    bool isDue() const { return clock_.monotonicUs() - startUs_ >= budgetUs; }

    // Lets the event loop handle everything already queued (a zero-delay timer), then restarts
    // the budget. Loops call it only when the slicer is due.
    QCoro::Task<void> pause();

private:
    const Clock& clock_;
    qint64 startUs_;
    bool watchesOwner_ = false;
    std::weak_ptr<const void> owner_;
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
// What is left of a run once the other is used up is copied this many indices at a time.
inline constexpr qsizetype indicesPerCopy = 4096;
// How far ahead of the merge walk and the placement the memory of an item is asked for: by the
// time the walk gets there it is in the cache, instead of each step waiting on a miss.
inline constexpr qsizetype warmAhead = 8;

// The sorted permutation of 0 .. count-1 under `after`, a strict total order on indices (ties
// broken by index), so the result is stable. Runs of 1024 indices are sorted in memory, then
// merged in pairs until one run is left, from one buffer into the other, the two swapping roles
// at each level. `sortRun(run, from, size)` fills a run with the indices from .. from+size-1 in
// order under `after`. `warm(index, stage)` asks for the memory `after` will read for an index:
// stage 0 what the index leads to first, stage 1 (called later, once that has arrived) what that
// points to. The work is done in steps that end when the slicer is due.
template <typename After, typename SortRun, typename Warm>
class IndexSort {
public:
    // The buffers are left unwritten until the work reaches them, so that touching their memory
    // is sliced too.
    IndexSort(qint32 count, After after, SortRun sortRun, Warm warm)
        : after_(std::move(after)), sortRun_(std::move(sortRun)), warm_(std::move(warm)), count_(count),
          source_(std::make_unique_for_overwrite<qint32[]>(count)),
          target_(std::make_unique_for_overwrite<qint32[]>(count)) {}

    // Sorts and merges until the slicer is due; returns whether the permutation is complete.
    bool stepUntilDue(const Slicer& slicer) {
        while (sortedUpTo_ < count_) {
            qint32* run = source_.get() + sortedUpTo_;
            const qint32 size = std::min(count_ - sortedUpTo_, sortRunLength);
            sortRun_(run, sortedUpTo_, size);
            sortedUpTo_ += size;
            if (slicer.isDue()) return false;
        }
        while (width_ < count_) {
            if (!mergeLevelUntilDue(slicer)) return false;
            std::swap(source_, target_);
            width_ *= 2;
            out_ = 0;
            inPair_ = false;
        }
        return true;
    }

    const qint32* order() const { return source_.get(); }
    std::unique_ptr<qint32[]> takeOrder() { return std::move(source_); }

private:
    // Merges the runs of the current width in pairs into the target buffer; an odd last run is
    // copied as it is. A merge walks both runs from the front and takes the right run's next
    // index only when the left one's goes after it.
    bool mergeLevelUntilDue(const Slicer& slicer) {
        const qint32* in = source_.get();
        qint32* out = target_.get();
        while (out_ < count_) {
            if (!inPair_) {
                inPair_ = true;
                left_ = out_;
                leftEnd_ = right_ = std::min<qsizetype>(count_, out_ + width_);
                rightEnd_ = std::min<qsizetype>(count_, out_ + 2 * width_);
            }
            qsizetype left = left_, right = right_, next = out_;
            while (left < leftEnd_ && right < rightEnd_) {
                const qsizetype stop = next + stepsPerBudgetTest;
                while (next < stop && left < leftEnd_ && right < rightEnd_) {
                    warm_(in[std::min(left + 2 * warmAhead, leftEnd_ - 1)], 0);
                    warm_(in[std::min(right + 2 * warmAhead, rightEnd_ - 1)], 0);
                    warm_(in[std::min(left + warmAhead, leftEnd_ - 1)], 1);
                    warm_(in[std::min(right + warmAhead, rightEnd_ - 1)], 1);
                    const bool takeRight = after_(in[left], in[right]);
                    out[next++] = takeRight ? in[right] : in[left];
                    right += takeRight;
                    left += !takeRight;
                }
                if (slicer.isDue()) {
                    left_ = left, right_ = right, out_ = next;
                    return false;
                }
            }
            left_ = left, right_ = right, out_ = next;
            if (!copyRestUntilDue(left_, leftEnd_, slicer) || !copyRestUntilDue(right_, rightEnd_, slicer)) return false;
            inPair_ = false;
        }
        return true;
    }

    bool copyRestUntilDue(qsizetype& from, qsizetype to, const Slicer& slicer) {
        while (from < to) {
            const qsizetype size = std::min(indicesPerCopy, to - from);
            std::copy_n(source_.get() + from, size, target_.get() + out_);
            from += size;
            out_ += size;
            if (slicer.isDue()) return false;
        }
        return true;
    }

    After after_;
    SortRun sortRun_;
    Warm warm_;
    qint32 count_;
    std::unique_ptr<qint32[]> source_, target_;
    qint32 sortedUpTo_ = 0;
    bool inPair_ = false;
    qsizetype width_ = sortRunLength, out_ = 0, left_ = 0, leftEnd_ = 0, right_ = 0, rightEnd_ = 0;
};

template <typename After, typename SortRun, typename Warm>
QCoro::Task<void> sortInSlices(IndexSort<After, SortRun, Warm>& sort, Slicer& slicer) {
    while (!sort.stepUntilDue(slicer)) co_await slicer.pause();
}

// Plain UTF-16 code-unit order of two texts, four units at a time while they agree.
inline int compareUnits(const char16_t* a, qsizetype aSize, const char16_t* b, qsizetype bSize) {
    const qsizetype common = std::min(aSize, bSize);
    qsizetype k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 4 <= common; k += 4) {
            quint64 x, y;
            std::memcpy(&x, a + k, sizeof x);
            std::memcpy(&y, b + k, sizeof y);
            if (x != y) {
                const int unit = std::countr_zero(x ^ y) / 16;
                return int(a[k + unit]) - int(b[k + unit]);
            }
        }
    }
    for (; k < common; ++k)
        if (a[k] != b[k]) return int(a[k]) - int(b[k]);
    return aSize < bSize ? -1 : (aSize > bSize ? 1 : 0);
}

inline int compareUnits(const QString& a, const QString& b) {
    return compareUnits(reinterpret_cast<const char16_t*>(a.constData()), a.size(),
                        reinterpret_cast<const char16_t*>(b.constData()), b.size());
}

// The keys of a sort laid end to end in blocks. Tens of thousands of texts let go together would
// leave the allocator as many small blocks to gather up, which it does in one go at its next large
// request; a few large blocks leave it nothing of the kind. A block is never grown, so that no
// append moves the keys before it.
class SortKeys {
public:
    void reserve(qsizetype count) { keys_.reserve(std::size_t(count)); }
    void append(const QString& key) {
        const qsizetype size = key.size();
        if (blockLeft_ < size) {
            const qsizetype length = std::max(blockLength, size);
            blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(std::size_t(length)));
            blockAt_ = blocks_.back().get();
            blockLeft_ = length;
        }
        std::copy_n(reinterpret_cast<const char16_t*>(key.constData()), size, blockAt_);
        keys_.push_back({blockAt_, size});
        blockAt_ += size;
        blockLeft_ -= size;
    }
    const char16_t* data(qint32 i) const { return keys_[std::size_t(i)].data; }
    qsizetype size(qint32 i) const { return keys_[std::size_t(i)].size; }
    // Where the key's place is recorded, for asking its memory ahead.
    const void* place(qint32 i) const { return &keys_[std::size_t(i)]; }

private:
    static constexpr qsizetype blockLength = 16384; // code units
    struct Key {
        const char16_t* data;
        qsizetype size;
    };
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    char16_t* blockAt_ = nullptr;
    qsizetype blockLeft_ = 0;
    std::vector<Key> keys_;
};

// Sorts a run of indices by their keys on a copy of what the comparisons read, laid out together:
// the key's first four code units packed high to low (zeros past its end), where its units are,
// and its size. Where two heads differ they order the keys as the whole keys do.
class KeyedRunSort {
public:
    explicit KeyedRunSort(const SortKeys& keys) : keys_(keys) { scratch_.reserve(sortRunLength); }

    void operator()(qint32* run, qint32 from, qint32 size) {
        scratch_.clear();
        for (qint32 i = from; i < from + size; ++i) {
            const char16_t* units = keys_.data(i);
            const qsizetype length = keys_.size(i);
            quint64 head = 0;
            for (qsizetype k = 0; k < 4; ++k) head = (head << 16) | (k < length ? quint64(units[k]) : 0u);
            scratch_.push_back({head, units, length, i});
        }
        std::sort(scratch_.begin(), scratch_.end(), [](const Keyed& a, const Keyed& b) {
            if (a.head != b.head) return a.head < b.head;
            const int byKey = compareUnits(a.data, a.size, b.data, b.size);
            return byKey != 0 ? byKey < 0 : a.index < b.index;
        });
        for (qint32 k = 0; k < size; ++k) run[k] = scratch_[k].index;
    }

private:
    struct Keyed {
        quint64 head;
        const char16_t* data;
        qsizetype size;
        qint32 index;
    };
    const SortKeys& keys_;
    std::vector<Keyed> scratch_;
};

template <typename T>
void warmItem(const T& item) {
    __builtin_prefetch(&item);
    __builtin_prefetch(reinterpret_cast<const char*>(&item + 1) - 1);
}

template <typename T>
QCoro::Task<QList<T>> placed(const QList<T>& items, const qint32* order, Slicer& slicer) {
    QList<T> result;
    result.reserve(items.size());
    const qsizetype count = items.size();
    for (qsizetype k = 0; k < count; ++k) {
        if (k + warmAhead < count) warmItem(items[order[k + warmAhead]]);
        result.append(items[order[k]]);
        if (result.size() % stepsPerBudgetTest == 0 && slicer.isDue()) co_await slicer.pause();
    }
    co_return result;
}

// Puts the items where `order` says (order[k] is the index of the item that goes to k), in the
// list itself, cycle by cycle: a second list of them would double the memory, and handing its
// buffer back at once would hold the thread. The list must not be shared, and nothing else may
// touch it until this is done.
template <typename T>
QCoro::Task<void> placeInSlices(QList<T>& items, const qint32* order, Slicer& slicer) {
    T* const at = items.data();
    const qsizetype count = items.size();
    std::vector<bool> placed(std::size_t(count), false);
    for (qsizetype start = 0; start < count; ++start) {
        if (placed[std::size_t(start)]) continue;
        placed[std::size_t(start)] = true;
        if (order[start] == start) continue;
        T held = std::move(at[start]);
        qsizetype to = start;
        for (;;) {
            const qsizetype from = order[to];
            if (from == start) {
                at[to] = std::move(held);
                break;
            }
            at[to] = std::move(at[from]);
            placed[std::size_t(from)] = true;
            to = from;
            if (slicer.isDue()) co_await slicer.pause();
        }
        if (slicer.isDue()) co_await slicer.pause();
    }
}

// The order of the items by the text key of each, as sortedInSlices sorts them: element k is the
// index of the item that goes to k.
template <typename T, typename KeyOf>
QCoro::Task<std::unique_ptr<qint32[]>> keyOrderInSlices(const QList<T>& items, KeyOf& keyOf, Slicer& slicer) {
    SortKeys keys;
    keys.reserve(items.size());
    for (const T& item : items) {
        keys.append(keyOf(item));
        if (slicer.isDue()) co_await slicer.pause();
    }
    // Named, not passed as temporaries: GCC 12 destroys a lambda temporary handed to a coroutine
    // inside a co_await expression twice.
    const auto after = [&keys](qint32 i, qint32 j) {
        const int byKey = compareUnits(keys.data(i), keys.size(i), keys.data(j), keys.size(j));
        return byKey != 0 ? byKey > 0 : i > j;
    };
    const auto warm = [&keys](qint32 i, int stage) {
        if (stage == 0) __builtin_prefetch(keys.place(i));
        else __builtin_prefetch(keys.data(i));
    };
    IndexSort sort(qint32(items.size()), after, KeyedRunSort(keys), warm);
    co_await sortInSlices(sort, slicer);
    co_return sort.takeOrder();
}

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
    const std::unique_ptr<qint32[]> order = co_await detail::keyOrderInSlices(items, keyOf, slicer);
    co_return co_await detail::placed(items, order.get(), slicer);
}

// The same order as sortedInSlices, laid out in the list's own buffer when nobody else shares it:
// no second list of the items is made, and none is handed back at once. A shared list is sorted
// into a new one, as sortedInSlices does.
template <typename T, typename KeyOf>
QCoro::Task<QList<T>> sortedInPlaceInSlices(QList<T> items, KeyOf keyOf, const Clock& clock = Clock::system()) {
    if (!items.isDetached()) co_return co_await sortedInSlices(std::move(items), std::move(keyOf), clock);
    Slicer slicer(clock);
    const std::unique_ptr<qint32[]> order = co_await detail::keyOrderInSlices(std::as_const(items), keyOf, slicer);
    co_await detail::placeInSlices(items, order.get(), slicer);
    co_return std::move(items);
}

// The items ordered by `compare` (negative, zero or positive); items that compare equal keep
// their input order.
template <typename T, typename Compare>
QCoro::Task<QList<T>> sortedByInSlices(const QList<T> items, Compare compare, const Clock& clock = Clock::system()) {
    Slicer slicer(clock);
    const auto after = [&items, &compare](qint32 i, qint32 j) { // named: see sortedInSlices
        const int byItem = compare(items[i], items[j]);
        return byItem != 0 ? byItem > 0 : i > j;
    };
    const auto sortRun = [&after](qint32* run, qint32 from, qint32 size) {
        std::iota(run, run + size, from);
        std::sort(run, run + size, [&after](qint32 i, qint32 j) { return after(j, i); });
    };
    const auto warm = [&items](qint32 i, int stage) {
        if (stage == 0) detail::warmItem(items[i]);
    };
    detail::IndexSort sort(qint32(items.size()), after, sortRun, warm);
    co_await detail::sortInSlices(sort, slicer);
    co_return co_await detail::placed(items, sort.order(), slicer);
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
