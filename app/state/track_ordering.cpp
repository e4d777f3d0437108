/*
 * Sorts tracks by positions instead of moving them about: add lays out the keys of each track
 * once, compare reads those keys for two positions, and the sorted positions are then turned back
 * into tracks. The switch in add and the one in compareAscending must agree on what each key field
 * means for a column. sortTracks does the work in one go, while sortTracksInSlices pauses between
 * steps and first checks whether there is anything to sort.
 */
#include "app/state/track_ordering.h"

#include "app/state/format_tier.h"

namespace app {
namespace {

template <typename T>
int compareValues(const T& a, const T& b) {
    // Needs only the less-than operator of the type; 2 against 5 gives -1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Lossy files rank 0, lossless 1, high resolution 2, and a file of no known codec below them all.
qint32 qualityRank(const ks::Track& track) {
    // Tested before the tier, because formatTierOf would otherwise have to place a file whose
    // codec is not known.
    if (!track.codec || track.codec->isEmpty()) return -1;
    switch (formatTierOf(track.bitDepth, track.codec, track.sampleRate)) {
    case FormatTier::lossy: return 0;
    case FormatTier::lossless: return 1;
    case FormatTier::hiRes: return 2;
    }
    return 0;
}

} // namespace

std::optional<QString> composerKeyOf(const ks::Track& track) {
    const std::optional<QString> composer = track.composer();
    if (!composer) return std::nullopt;
    return composer->toLower();
}

// The fallback to title only keeps the member defined; callers here return early for an unsorted
// sort.
TrackOrder::TrackOrder(TrackSort sort) : column_(sort.column.value_or(TrackColumn::title)), ascending_(sort.ascending) {}

void TrackOrder::reserve(qsizetype count) {
    numbers_.reserve(std::size_t(count));
    text_.reserve(count);
    // Only these two columns compare a second text, the album title.
    if (column_ == TrackColumn::artist || column_ == TrackColumn::composer) secondText_.reserve(count);
}

// Must be called in list order, since the n-th call defines position n - 1 for compare.
void TrackOrder::add(const ks::Track& track, const std::optional<QString>* composerKey) {
    Numbers numbers;
    const qint64 trackNumber = track.index.value_or(0);
    switch (column_) {
    case TrackColumn::title:
        // The sort title wins when there is one, so the order can differ from the titles shown.
        text_.append((track.sortTitle.isEmpty() ? track.title : track.sortTitle).toLower());
        break;
    case TrackColumn::artist:
        text_.append(track.artistName.toLower());
        secondText_.append(track.albumTitle.toLower());
        numbers.first = trackNumber;
        break;
    case TrackColumn::composer: {
        // A given key that holds nothing means a known lack of composer and is not computed again;
        // only a null pointer leads to composerKeyOf.
        const std::optional<QString> key = composerKey ? *composerKey : composerKeyOf(track);
        numbers.rank = key ? 0 : 1; // tracks without a composer after the others
        text_.append(key.value_or(QString()));
        secondText_.append(track.albumTitle.toLower());
        numbers.first = trackNumber;
        break;
    }
    case TrackColumn::album:
        text_.append(track.albumTitle.toLower());
        // A missing disc number counts as disc 1, so such tracks mix with those of the first disc
        // by track number.
        numbers.first = track.discNumber.value_or(1);
        numbers.second = trackNumber;
        break;
    // A missing year, like a missing bpm or rating below, counts as 0 and so goes ahead of
    // positive values in ascending order.
    case TrackColumn::year: numbers.first = track.year.value_or(0); break;
    case TrackColumn::bpm: numbers.first = track.bpm.value_or(0); break;
    case TrackColumn::mood: text_.append(track.moods.join(QStringLiteral(", ")).toLower()); break;
    case TrackColumn::grouping: text_.append(track.grouping.value_or(QString()).toLower()); break;
    case TrackColumn::format:
        numbers.rank = qualityRank(track);
        // Lossy files compare by bitrate first, the others by bit depth, then sample rate, then
        // bitrate. Ascending, a lossy file of bitrate 128 precedes one of 320, and both precede
        // any lossless file because the rank is compared earlier.
        if (numbers.rank == 0) {
            numbers.first = track.bitrate.value_or(0);
            numbers.second = track.sampleRate.value_or(0);
        } else {
            numbers.first = track.bitDepth.value_or(0);
            numbers.second = track.sampleRate.value_or(0);
            numbers.third = track.bitrate.value_or(0);
        }
        text_.append(track.codec.value_or(QString()).toLower());
        break;
    case TrackColumn::library: text_.append(track.library.name.toLower()); break;
    case TrackColumn::rating: numbers.real = track.rating.value_or(0); break;
    case TrackColumn::duration: numbers.first = track.duration.count(); break;
    }
    // Pushed for every column, so that index i is the i-th track; the texts are filled only for
    // the columns whose comparison reads them.
    numbers_.push_back(numbers);
}

int TrackOrder::compare(qint32 i, qint32 j) const {
    const int ascending = compareAscending(i, j);
    // The whole result is negated, rank included, so the descending composer order begins with the
    // tracks that have none. A tie stays 0 in both directions.
    return ascending_ ? ascending : -ascending;
}

int TrackOrder::compareAscending(qint32 i, qint32 j) const {
    const Numbers& a = numbers_[std::size_t(i)];
    const Numbers& b = numbers_[std::size_t(j)];
    const auto byText = [this, i, j] {
        return ks::detail::compareUnits(text_.data(i), text_.size(i), text_.data(j), text_.size(j));
    };
    const auto bySecondText = [this, i, j] {
        return ks::detail::compareUnits(secondText_.data(i), secondText_.size(i), secondText_.data(j),
                                        secondText_.size(j));
    };
    int order = 0;
    switch (column_) {
    case TrackColumn::title:
    case TrackColumn::mood:
    case TrackColumn::grouping:
    case TrackColumn::library: return byText();
    case TrackColumn::artist:
        // Each key is consulted only when the ones before it tie: same artist, then same album,
        // then the track number decides.
        if ((order = byText())) return order;
        if ((order = bySecondText())) return order;
        return compareValues(a.first, b.first);
    case TrackColumn::composer:
        if ((order = compareValues(a.rank, b.rank))) return order;
        if ((order = byText())) return order;
        if ((order = bySecondText())) return order;
        return compareValues(a.first, b.first);
    case TrackColumn::album:
        if ((order = byText())) return order;
        if ((order = compareValues(a.first, b.first))) return order;
        return compareValues(a.second, b.second);
    case TrackColumn::year:
    case TrackColumn::bpm:
    case TrackColumn::duration: return compareValues(a.first, b.first);
    case TrackColumn::format:
        if ((order = compareValues(a.rank, b.rank))) return order;
        if ((order = compareValues(a.first, b.first))) return order;
        if ((order = compareValues(a.second, b.second))) return order;
        if ((order = compareValues(a.third, b.third))) return order;
        // The codec name separates only files whose quality numbers are all equal.
        return byText();
    case TrackColumn::rating: return compareValues(a.real, b.real);
    }
    return 0;
}

QList<ks::Track> sortTracks(const QList<ks::Track>& tracks, TrackSort sort) {
    return sortTracksBy(tracks, [](const ks::Track& track) -> const ks::Track& { return track; }, sort);
}

// The list is taken by value so that the coroutine owns it across its pauses; the clock is a
// reference and must outlive the task.
QCoro::Task<QList<ks::Track>> sortTracksInSlices(QList<ks::Track> tracks, TrackSort sort, const ks::Clock& clock) {
    if (sort.isUnsorted() || tracks.size() < 2) co_return tracks;
    ks::Slicer slicer(clock);
    TrackOrder order(sort);
    order.reserve(tracks.size());
    for (const ks::Track& track : std::as_const(tracks)) {
        order.add(track);
        if (slicer.isDue()) co_await slicer.pause();
    }

    bool inOrder = true;
    const auto count = qint32(tracks.size());
    for (qint32 i = 0; i + 1 < count; ++i) {
        // Only a strict inversion counts, so equal neighbours leave the list in order and one
        // inversion is enough to need the sort.
        if (order.compare(i, i + 1) > 0) {
            inOrder = false;
            break;
        }
        // The budget is tested once every stepsPerBudgetTest comparisons, not at each one.
        if (i % ks::detail::stepsPerBudgetTest == 0 && slicer.isDue()) co_await slicer.pause();
    }
    if (inOrder) co_return tracks;

    // Positions 0 to count - 1 are sorted in place of the tracks, so no track is copied while
    // comparing.
    QList<qint32> positions(count);
    std::iota(positions.begin(), positions.end(), 0);
    // Named, not passed as temporaries: GCC 12 destroys a lambda temporary handed to a coroutine
    // inside a co_await expression twice.
    const auto byPosition = [&order](qint32 i, qint32 j) { return order.compare(i, j); };
    // The lambda refers to order, which lives in this coroutine's frame and so stays valid while
    // the sort is suspended.
    const QList<qint32> sorted = co_await ks::sortedByInSlices(std::move(positions), byPosition, clock);
    const auto trackAt = [&tracks](qint32 position) { return tracks.at(position); };
    co_return co_await ks::mapInSlices(sorted, trackAt, clock);
}

} // namespace app
