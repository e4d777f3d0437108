#pragma once

#include <QList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace ks {

// Hands out large lists while keeping a reference of its own to each, and lets a list go on a
// thread of its own once that reference is the last one: the holder that drops its copy then only
// counts the list's share down, instead of freeing every item on its own thread (100,000 tracks
// take well over 100 ms to free). Holders see a plain list. One that writes to its copy gets a
// copy of its own first, as with any shared list, so a list handed out here is meant for reading.
//
// Lives on one thread; it looks at what it keeps on a timer that runs only while it keeps
// something. Destroyed, it lets go of its references on a thread of their own: a list still held
// elsewhere stays as it is and is freed by its last holder.
class ListsLetGoApart {
public:
    // Shorter lists are handed out as they are: freeing them costs less than a thread.
    static constexpr qsizetype fewestKept = 2000;
    // How many items the freeing thread lets go of between its pauses.
    static constexpr qsizetype releasedAtOnce = 2000;

    explicit ListsLetGoApart(std::chrono::milliseconds lookEvery = std::chrono::milliseconds(250));
    ~ListsLetGoApart();
    ListsLetGoApart(const ListsLetGoApart&) = delete;
    ListsLetGoApart& operator=(const ListsLetGoApart&) = delete;

    template <typename T>
    QList<T> handOut(QList<T> list) {
        if (list.size() < fewestKept) return list;
        kept_.push_back(std::make_unique<Kept<T>>(list));
        if (!timer_.isActive()) timer_.start();
        return list;
    }

    // The lists still shared with a holder.
    qsizetype keptCount() const { return qsizetype(kept_.size()); }

private:
    struct AnyKept {
        virtual ~AnyKept() = default;
        virtual bool isLastReference() const = 0;
        // Frees up to `count` items from the end; false once none is left.
        virtual bool releaseSome(qsizetype count) = 0;
    };
    template <typename T>
    struct Kept final : AnyKept {
        explicit Kept(QList<T> kept) : list(std::move(kept)) {}
        bool isLastReference() const override { return list.isDetached(); }
        bool releaseSome(qsizetype count) override {
            if (!list.isDetached()) {
                list = QList<T>();
                return false;
            }
            const qsizetype freed = std::min(count, list.size());
            list.remove(list.size() - freed, freed);
            if (!list.isEmpty()) return true;
            list = QList<T>();
            return false;
        }
        QList<T> list;
    };
    using KeptList = std::vector<std::unique_ptr<AnyKept>>;

    void letGoOfUnshared();
    static void letGoApart(KeptList lists);

    KeptList kept_;
    QTimer timer_;
};

} // namespace ks
