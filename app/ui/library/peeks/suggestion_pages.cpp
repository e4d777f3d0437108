/*
 * Starts one lookup from the constructor and stores its result through a callback, provided the
 * object still exists by then.
 */
#include "app/ui/library/peeks/suggestion_pages.h"

#include "app/suggestions/suggestion_finder.h"
#include "ks_core/base/detached_task.h"

namespace app {

namespace {

QCoro::Task<void> lookUp(QPointer<SuggestionPages> self, QPointer<SuggestionFinder> finder, Suggestion suggestion,
                         std::function<void(SuggestionPages&, QMap<ListenService, QUrl>)> keep) {
    QMap<ListenService, QUrl> found;
    if (finder) {
        try {
            found = co_await finder->listenPages(suggestion);
        } catch (...) {
            found.clear();
        }
    }
    // Reached after a failure or without a finder too: the empty map still sets `pages_`, which
    // tells "none found" from "still looking". Without a finder nothing suspends, so `changed` can
    // fire before the constructor returns.
    if (self) keep(*self, found);
}

} // namespace

SuggestionPages::SuggestionPages(SuggestionFinder* finder, Suggestion suggestion, QObject* parent) : QObject(parent) {
    // lookUp() is a free function and cannot reach `pages_`; a lambda written inside the
    // constructor can.
    std::function<void(SuggestionPages&, QMap<ListenService, QUrl>)> keep = [](SuggestionPages& pages,
                                                                               QMap<ListenService, QUrl> found) {
        pages.pages_ = std::move(found);
        Q_EMIT pages.changed();
    };
    ks::runDetached(lookUp(QPointer<SuggestionPages>(this), QPointer<SuggestionFinder>(finder), std::move(suggestion),
                           std::move(keep)),
                    QStringLiteral("listening pages: "));
}

} // namespace app
