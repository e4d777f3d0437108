/*
 * Shows a new rating before the library has answered, then corrects or undoes it once the answer
 * comes. Each set() call notes its own number for the item, and after the wait it may touch the
 * rating only while that number is still the item's latest.
 */
#include "app/state/ratings_store.h"

#include "ks_core/music_backend.h"

namespace app {

QCoro::Task<void> RatingsStore::set(ks::MusicBackend& library, QString itemId, double rating) {
    const std::optional<double> old =
        ratings_.contains(itemId) ? std::optional<double>(ratings_.value(itemId)) : std::nullopt;
    // Numbers start at 1, so the 0 that value() gives for an item dropped by clear() matches no
    // call, and a late answer can't bring a cleared rating back.
    const quint64 generation = ++nextGeneration_;
    generations_.insert(itemId, generation);
    ratings_.insert(itemId, rating);
    Q_EMIT changed();
    double applied = rating;
    try {
        applied = co_await library.setRating(itemId, rating);
    } catch (...) {
        if (generations_.value(itemId) == generation) {
            if (old) ratings_.insert(itemId, *old);
            else ratings_.remove(itemId);
            generations_.remove(itemId);
            Q_EMIT changed();
        }
        throw;
    }
    if (generations_.value(itemId) == generation && applied != rating) {
        ratings_.insert(itemId, applied);
        Q_EMIT changed();
    }
}

double RatingsStore::ratingOf(const QString& itemId, std::optional<double> fallback) const {
    if (const auto it = ratings_.constFind(itemId); it != ratings_.constEnd()) return *it;
    return fallback.value_or(0.0);
}

void RatingsStore::clear() {
    ratings_.clear();
    generations_.clear();
    Q_EMIT changed();
}

} // namespace app
