/*
 * Builds the "Rate" menu entry and writes the chosen rating. rateMenuEntry() works out the shared
 * rating once, and its submenu function uses that to mark the current step; a tap starts
 * rateItems() detached, which goes through the ratings store one id at a time. Ratings count half
 * stars, so 10 is five stars and 0 means unrated.
 */
#include "app/ui/library/common/rating_actions.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/ratings_store.h"
#include "app/ui/fx/controls/star_rating_rules.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

namespace app {

namespace rate_text {
QString couldNotSave(const QString& error) {
    return QStringLiteral("Could not save the rating: ") + error;
}
} // namespace rate_text

std::optional<int> sharedRating(const QList<double>& ratings) {
    if (ratings.isEmpty()) return std::nullopt;
    const int first = star_rating::clampedRating(ratings.first());
    // Compared after clamping, so 10 and 12 agree on 10.
    for (double rating : ratings)
        if (star_rating::clampedRating(rating) != first) return std::nullopt;
    return first;
}

FxMenuEntry rateMenuEntry(const LibraryContext& context, const QStringList& ids, const QList<double>& ratings,
                          const QString& shortcut) {
    const std::optional<int> shared = sharedRating(ratings);
    FxMenuEntry entry;
    entry.label = ids.size() <= 1 ? QStringLiteral("Rate") : QStringLiteral("Rate %1 tracks").arg(ids.size());
    entry.icon = QStringLiteral("star");
    if (shared && *shared != 0) entry.trailingText = star_rating::starsFigure(*shared);
    // The steps are built when the flyout asks for them, so everything is captured by value. The
    // check mark reflects the ratings given when the entry was made.
    entry.submenu = [context, ids, shared, shortcut] {
        const auto write = [context, ids](int rating) {
            return [context, ids, rating] {
                ks::runDetached(rateItems(context, ids, rating), QStringLiteral("rating failed: "));
            };
        };
        QList<FxMenuEntry> steps;
        for (int rating = 10; rating >= 1; --rating) {
            FxMenuEntry step;
            step.label = star_rating::starsText(rating);
            step.trailingStars = rating;
            // An empty optional equals no number, so mixed ratings leave every step unchecked.
            step.checked = shared == rating;
            if (rating == 10) step.shortcut = shortcut;
            step.onTap = write(rating);
            steps.append(step);
        }
        steps.append(FxMenuEntry::dividerLine());
        FxMenuEntry clear;
        clear.label = QStringLiteral("Clear rating");
        // Mixed ratings can be cleared too, since an empty optional differs from 0; the entry has
        // no tap when all items are already unrated.
        if (shared != 0) clear.onTap = write(0);
        steps.append(clear);
        return steps;
    };
    return entry;
}

// The arguments are taken by value because the coroutine reads them after suspending, when a
// detached caller's own copies may be gone.
QCoro::Task<void> rateItems(LibraryContext context, QStringList ids, double rating) {
    CombinedBackend* library = context.library();
    RatingsStore* store = context.menu.ratings;
    if (!library || !store) co_return;
    const ContextToasts toasts(context);
    std::optional<QString> firstFailure;
    for (const QString& id : ids) {
        try {
            co_await store->set(*library, id, rating);
        } catch (...) {
            // Caught inside the loop so the remaining ids are still written. If the second and
            // fourth of five fail, the one toast after the loop carries the second's message.
            if (!firstFailure) firstFailure = ks::messageOf(std::current_exception());
        }
    }
    if (firstFailure) toasts.error(rate_text::couldNotSave(*firstFailure));
}

QCoro::Task<void> rateItem(LibraryContext context, QString id, double rating) {
    const QStringList ids{id};
    co_await rateItems(std::move(context), ids, rating);
}

} // namespace app
