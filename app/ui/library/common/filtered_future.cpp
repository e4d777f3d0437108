/*
 * Decides when a library page's query has to run again and keeps the books on its runs. start, a
 * queued store notification and reload all lead to refresh, which compares the present inputs with
 * those of the last run and hands a new, numbered run to the subclass's launch. The subclass
 * reports back through ended, which takes the outcome of the newest number alone.
 */
#include "app/ui/library/common/filtered_future.h"

#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/ui/fx/controls/fx_error_text.h"

namespace app {

bool sameSet(const ks::LibraryFilter& a, const ks::LibraryFilter& b) {
    if (!a || !b) return !a && !b;
    if (a->size() != b->size()) return false;
    for (const QString& id : *b)
        if (!a->contains(id)) return false;
    return true;
}

ks::LibraryFilter selectedLibraries(const LibraryFilter* filter) {
    const std::optional<TextSet> selected = filter ? filter->selected() : std::nullopt;
    if (!selected) return std::nullopt;
    return QSet<QString>(selected->items().begin(), selected->items().end());
}

FilteredQuery::FilteredQuery(AppState* app, LibraryFilter* filter, bool watchRevision, QObject* parent)
    : QObject(parent), app_(app), filter_(filter), watchRevision_(watchRevision) {}

FilteredQuery::~FilteredQuery() = default;

void FilteredQuery::start() {
    if (stopped_) return;
    if (!started_) {
        started_ = true;
        follow();
    }
    refresh();
}

void FilteredQuery::follow() {
    if (app_) connect(app_, &AppState::changed, this, &FilteredQuery::notified);
    if (filter_) connect(filter_, &LibraryFilter::changed, this, &FilteredQuery::notified);
}

void FilteredQuery::notified() {
    if (checkQueued_) return;
    checkQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refresh, so that a store changing during the refresh queues another
            // check instead of being missed.
            checkQueued_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

FilteredQuery::Inputs FilteredQuery::inputsNow() const {
    Inputs now;
    now.selection = selectedLibraries(filter_);
    if (app_) {
        now.version = app_->libraryVersion();
        if (watchRevision_) now.revision = app_->combined().artistsVersion();
    }
    return now;
}

void FilteredQuery::refresh() {
    if (!started_ || stopped_ || !app_) return;
    const Inputs now = inputsNow();
    if (ranOnce_ && sameSet(now.selection, last_.selection) && now.version == last_.version &&
        now.revision == last_.revision)
        return;
    // The inputs, the run's number and the pending count are set before launch, because a query
    // that never has to wait can reach ended before launch returns.
    ranOnce_ = true;
    last_ = now;
    const quint64 run = ++run_;
    if (pending_++ == 0) Q_EMIT runningChanged();
    launch(app_->combined(), now.selection, run);
}

void FilteredQuery::stop() {
    // A run under way is not cancelled, and a check already queued still arrives; refresh then
    // returns at this flag.
    stopped_ = true;
    if (app_) disconnect(app_, nullptr, this, nullptr);
    if (filter_) disconnect(filter_, nullptr, this, nullptr);
}

void FilteredQuery::reload() {
    if (!started_) return;
    ranOnce_ = false;
    refresh();
}

void FilteredQuery::ended(quint64 run, std::exception_ptr failure) {
    // A replaced run is counted down too, or running would stay true. With runs 1 and 2 pending,
    // the end of run 1 lowers the count to 1 and then returns, as run_ is 2.
    if (--pending_ == 0) Q_EMIT runningChanged();
    if (!isCurrent(run)) return;
    hasOutcome_ = true;
    failure_ = std::move(failure);
    Q_EMIT outcomeChanged();
}

QVariantMap FilteredQuery::errorView() const {
    if (!failure_) return {};
    const FxErrorText text = FxErrorText::of(failure_);
    return {{QStringLiteral("title"), text.title}, {QStringLiteral("hint"), text.hint}};
}

} // namespace app
