#pragma once

#include "app/state/track_sort.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/track.h"
#include "ks_core/slices.h"

#include <QCoroTask>
#include <QList>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace app {

// One composer key per item of a list: its composers joined with ", " in lower case, or nothing
// for an item without a composer.
using ComposerKeys = QList<std::optional<QString>>;

std::optional<QString> composerKeyOf(const ks::Track& track);

// The comparison of one sort over a list of tracks, by their positions in it. What the
// comparisons read (texts in lower case, numbers) is laid out once as each track is added, so
// that comparing never lower-cases or looks into a track.
class TrackOrder {
public:
    explicit TrackOrder(TrackSort sort); // the sort must have a column
    TrackOrder(const TrackOrder&) = delete;
    TrackOrder& operator=(const TrackOrder&) = delete;

    bool wantsComposerKeys() const { return column_ == TrackColumn::composer; }
    void reserve(qsizetype count);
    // Adds the track at the next position. The composer key is read only for the composer column,
    // and computed there when not given.
    void add(const ks::Track& track, const std::optional<QString>* composerKey = nullptr);

    // Negative, zero or positive as the track at i goes before, with or after the one at j, in
    // the sort's direction; equal tracks are left to their positions.
    int compare(qint32 i, qint32 j) const;

private:
    struct Numbers {
        qint64 first = 0, second = 0, third = 0;
        double real = 0;
        qint32 rank = 0; // the composer's presence, or the quality rank
    };
    int compareAscending(qint32 i, qint32 j) const;

    TrackColumn column_;
    bool ascending_;
    ks::detail::SortKeys text_, secondText_;
    std::vector<Numbers> numbers_;
};

// The items in the order of the sort, by the track of each; ties keep their order in both
// directions. The unsorted sort gives the list it was handed. `composerKeys`, one per item, spares
// computing them for the composer column.
template <typename Item, typename TrackOf>
QList<Item> sortTracksBy(const QList<Item>& items, TrackOf trackOf, TrackSort sort,
                         const std::optional<ComposerKeys>& composerKeys = std::nullopt) {
    if (sort.isUnsorted() || items.size() < 2) return items;
    TrackOrder order(sort);
    order.reserve(items.size());
    const bool keysGiven = composerKeys && composerKeys->size() == items.size();
    for (qsizetype i = 0; i < items.size(); ++i)
        order.add(trackOf(items[i]), keysGiven ? &(*composerKeys)[i] : nullptr);
    std::vector<qint32> positions(std::size_t(items.size()));
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&order](qint32 i, qint32 j) { return order.compare(i, j) < 0; });
    QList<Item> sorted;
    sorted.reserve(items.size());
    for (qint32 position : positions) sorted.append(items[position]);
    return sorted;
}

QList<ks::Track> sortTracks(const QList<ks::Track>& tracks, TrackSort sort);

// The order of sortTracks without holding the UI thread: the keys, the test whether the list is
// already in order and the sort each give way to the event loop after the slicer's budget. A list
// already in order, or the unsorted sort, gives back the very list handed in.
QCoro::Task<QList<ks::Track>> sortTracksInSlices(QList<ks::Track> tracks, TrackSort sort,
                                                 const ks::Clock& clock = ks::Clock::system());

} // namespace app
