/*
 * Holds the library selection of one scope, where no selection stands for all libraries. useSource
 * loads it and must come before any change that is to be stored, since write does nothing without
 * a filter key. User choices end in write and then changed, while reconcile adjusts the selection
 * to a new library list. Writes are started but not awaited, so memory is ahead of the preferences
 * and a failed write is only logged.
 */
#include "app/state/library_filter.h"

#include "app/state/preferences.h"
#include "app/core/combined/combined_ids.h"
#include "ks_core/base/log.h"
#include "ks_core/base/error.h"

#include <algorithm>

namespace app {

LibraryFilter::LibraryFilter(Preferences* preferences, QObject* parent) : QObject(parent), preferences_(preferences) {}

void LibraryFilter::useSource(const QString& filterKey, bool notify) {
    filterKey_ = filterKey;
    const std::optional<QStringList> stored =
        preferences_ ? preferences_->getStringList(QStringLiteral("libraries.selected.") + filterKey) : std::nullopt;
    if (stored && !stored->isEmpty()) selected_ = TextSet(*stored);
    else selected_.reset();
    // Libraries seen in the previous scope must not count here: without them the next reconcile
    // has nothing to compare with and adds nothing.
    known_.reset();
    if (notify) Q_EMIT changed();
}

namespace {

// The callers drop the returned task, so an exception from the write has to be caught here to be
// noticed.
QCoro::Task<void> logFailure(QCoro::Task<void> write) {
    try {
        co_await std::move(write);
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("library selection not saved: ") + ks::messageOf(failure));
    }
}

QSet<QString> idsOf(const QList<ks::Library>& libraries) {
    QSet<QString> ids;
    for (const ks::Library& library : libraries) ids.insert(library.id);
    return ids;
}

} // namespace

void LibraryFilter::write() {
    if (!preferences_ || !filterKey_) return;
    const QString key = QStringLiteral("libraries.selected.") + *filterKey_;
    if (!selected_) {
        logFailure(preferences_->remove(key));
        return;
    }
    QStringList ids = selected_->items();
    std::sort(ids.begin(), ids.end());
    logFailure(preferences_->setStringList(key, ids));
}

void LibraryFilter::keep(std::optional<TextSet> selected, qsizetype allCount) {
    // Three ids for three libraries become no selection, so a library that appears later is shown
    // as well.
    if (selected && selected->size() >= allCount) selected.reset();
    selected_ = std::move(selected);
    write();
}

void LibraryFilter::only(const QList<ks::Library>& chosen, const QList<ks::Library>& all) {
    const QSet<QString> allIds = idsOf(all);
    TextSet picked;
    for (const ks::Library& library : chosen)
        if (allIds.contains(library.id)) picked.insert(library.id);
    if (picked.isEmpty()) return;
    keep(picked, allIds.size());
    Q_EMIT changed();
}

void LibraryFilter::toggle(const ks::Library& library, const QList<ks::Library>& all) {
    TextSet next;
    if (selected_) next = *selected_;
    else
        for (const ks::Library& each : all) next.insert(each.id);
    if (next.contains(library.id)) {
        // Only listed libraries count as shown, because the selection can also hold ids of
        // libraries that are not in the list now.
        qsizetype shown = 0;
        for (const ks::Library& each : all)
            if (next.contains(each.id)) ++shown;
        if (shown <= 1 && idsOf(all).contains(library.id)) return;
        next.remove(library.id);
    } else {
        next.insert(library.id);
    }
    keep(next, idsOf(all).size());
    Q_EMIT changed();
}

void LibraryFilter::selectAll() {
    if (!selected_) return;
    selected_.reset();
    write();
    Q_EMIT changed();
}

void LibraryFilter::reconcile(const QList<ks::Library>& all, const QSet<QString>& reachableTags) {
    const std::optional<TextSet> previous = known_;
    const QSet<QString> previousTags = reachableTags_;
    known_ = TextSet();
    for (const ks::Library& library : all) known_->insert(library.id);
    reachableTags_ = reachableTags;
    if (!selected_ || all.isEmpty()) return;
    const qsizetype allCount = idsOf(all).size();
    if (previous) {
        TextSet next = *selected_;
        bool added = false;
        for (const ks::Library& library : all) {
            // Only a library that was unknown and whose source was unreachable last time is added.
            // With source a reachable before and a and b now, the libraries of b join the
            // selection, while a new library of a stays hidden.
            if (previous->contains(library.id)) continue;
            const std::optional<QString> tag = ids::tagOf(library.id);
            if (!previousTags.contains(tag.value_or(QString())) && next.insert(library.id)) added = true;
        }
        if (added) keep(next, allCount);
    }
    // The keep above may have turned a full selection into none.
    if (!selected_) return;
    for (const ks::Library& library : all)
        if (selected_->contains(library.id)) return;
    // A reachable source keeps its selection even when none of the selected libraries is listed.
    for (const QString& id : selected_->items())
        if (reachableTags.contains(ids::tagOf(id).value_or(QString()))) return;
    selected_.reset();
    write();
}

} // namespace app
