/*
 * Decides which rows the sidebar shows and keeps a cache of which libraries hold books.
 * `navSections` walks the user's order, drops hidden sections and asks `navHasPage` about the
 * rest, which in turn looks for composers or books in the `NavInputs` it is given. These rules
 * read only what is already at hand and start no request. `TaggedBooks` does the slow part: `ask`
 * reads the genres once per library version, and `known` later hands the stored answer back to the
 * rules. A caller therefore asks first and works out the sections again when the answer arrives.
 */
#include "app/ui/shell/sidebar/sidebar_sections.h"

#include "app/books/book_rules.h"
#include "app/books/bookshelf.h"
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/crash/text_scrubber.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/models/genre.h"


namespace app {

NavLabel navLabelOf(NavSection section) {
    switch (section) {
    case NavSection::home: return {QStringLiteral("Home"), QStringLiteral("home")};
    case NavSection::albums: return {QStringLiteral("Albums"), QStringLiteral("disc")};
    case NavSection::artists: return {QStringLiteral("Artists"), QStringLiteral("person")};
    case NavSection::composers: return {QStringLiteral("Composers"), QStringLiteral("composer")};
    case NavSection::tracks: return {QStringLiteral("Tracks"), QStringLiteral("music")};
    case NavSection::genres: return {QStringLiteral("Genres"), QStringLiteral("tag")};
    case NavSection::radios: return {QStringLiteral("Radios"), QStringLiteral("radio")};
    case NavSection::favorites: return {QStringLiteral("Starred"), QStringLiteral("star")};
    case NavSection::books: return {QStringLiteral("Books"), QStringLiteral("audiobook")};
    }
    return {};
}

QSet<QString> bookLibraryIdsOf(const QList<ks::Genre>& genres) {
    QSet<QString> ids;
    for (const ks::Genre& genre : genres) {
        if (!isBookGenre(genre.name)) continue;
        for (const ks::Library& library : genre.libraries) ids.insert(library.id);
    }
    return ids;
}

bool hasComposers(const NavInputs& in) {
    if (!in.state || !in.settings) return false;
    const QString key = in.state->filterKey();
    return !key.isEmpty() && in.settings->hasComposersFor(key);
}

// Tries three sources in turn and stops at the first hit: libraries tagged by genre, libraries
// listed in the settings, then single books on the shelf. Each may be missing and is then skipped,
// but without a combined library the answer is no.
bool hasBooks(const NavInputs& in) {
    const CombinedBackend* combined = in.state ? in.state->library() : nullptr;
    if (!combined) return false;
    const std::optional<TextSet> selection = in.filter ? in.filter->selected() : std::nullopt;
    QSet<QString> libraryIds;
    if (!selection) {
        for (const ks::Library& library : combined->libraries()) libraryIds.insert(library.id);
    }
    // With a selection only the selected libraries count; without one, every library of the
    // combined one does. An id in the settings whose library is gone therefore brings no row when
    // nothing is selected.
    const auto onShow = [&](const QString& id) { return selection ? selection->contains(id) : libraryIds.contains(id); };
    if (in.taggedBooks) {
        for (const QString& id : *in.taggedBooks)
            if (onShow(id)) return true;
    }
    if (in.settings) {
        for (const QString& id : in.settings->bookLibraries())
            if (onShow(id)) return true;
    }
    if (in.shelf) {
        // Left as constructed when nothing is selected, so that `bookOnShow` can tell no selection
        // from a selection of certain libraries.
        ks::LibraryFilter selected;
        if (selection) selected = QSet<QString>(selection->items().begin(), selection->items().end());
        for (const ShelfBook& shelved : in.shelf->booksFor(*combined))
            if (bookOnShow(shelved.book, selected, *combined)) return true;
    }
    return false;
}

// Books and composers keep their row while they are the current section, even when their content
// is gone, so the open page does not lose its entry. Home has no such exception: it follows its
// setting alone, and has no page without settings.
bool navHasPage(const NavInputs& in, NavSection section, NavSection current) {
    switch (section) {
    case NavSection::home: return in.settings && in.settings->homeOn();
    case NavSection::books: return section == current || hasBooks(in);
    case NavSection::composers: return section == current || hasComposers(in);
    default: return true;
    }
}

QList<NavSection> navSections(const NavInputs& in, NavSection current) {
    QList<NavSection> shown;
    const QList<NavSection> order = in.settings ? in.settings->navOrder() : allOf<NavSection>();
    for (const NavSection section : order) {
        // Hiding is checked before the page rule, so a hidden section stays out even while it is
        // the current one.
        if (in.settings && !in.settings->navShows(section)) continue;
        if (navHasPage(in, section, current)) shown.append(section);
    }
    return shown;
}

TaggedBooks& TaggedBooks::shared() {
    static TaggedBooks books;
    return books;
}

// The pointer leads into `entries_` and holds only until that list changes. Don't keep it across a
// `co_await`, where another call may append or clear.
TaggedBooks::Entry* TaggedBooks::entryFor(const CombinedBackend* combined) {
    for (Entry& entry : entries_)
        if (entry.combined == combined) return &entry;
    return nullptr;
}

const TaggedBooks::Entry* TaggedBooks::entryFor(const CombinedBackend* combined) const {
    for (const Entry& entry : entries_)
        if (entry.combined == combined) return &entry;
    return nullptr;
}

// No value means not known yet: no entry, another version, a read still running or a failed one.
// An empty set is a real answer, namely that no library lists a book genre.
std::optional<QSet<QString>> TaggedBooks::known(const CombinedBackend* combined, qint64 version) const {
    const Entry* entry = entryFor(combined);
    if (!entry || entry->version != version) return std::nullopt;
    return entry->books;
}

bool TaggedBooks::wouldRead(const CombinedBackend* combined, qint64 version, qint64 nowMs) const {
    const Entry* entry = entryFor(combined);
    if (!entry || entry->version != version) return true;
    if (entry->books || entry->running) return false;
    // With a failure at 100000, a call at 129999 is held back and one at 130000 reads again. Both
    // times must come from the same clock.
    return entry->failedAtMs < 0 || nowMs - entry->failedAtMs >= retryAfterMs;
}

void TaggedBooks::forget() { entries_.clear(); }

// The checks run from cheapest to dearest: stored answer, running read, back-off, new read.
// `wouldRead` repeats these conditions, so change both together.
QCoro::Task<QSet<QString>> TaggedBooks::ask(const CombinedBackend* combined, qint64 version, qint64 nowMs,
                                            GenreRead read) {
    Entry* entry = entryFor(combined);
    if (!entry) {
        entries_.append(Entry{combined});
        entry = &entries_.last();
    }
    // A new version starts from a blank entry, which also drops the old version's failure time and
    // its running read.
    if (entry->version != version) *entry = Entry{combined, version};
    if (entry->books) co_return *entry->books;
    if (entry->running) co_return co_await SharedOutcome<QSet<QString>>::wait(entry->running);
    if (entry->failedAtMs >= 0 && nowMs - entry->failedAtMs < retryAfterMs) co_return QSet<QString>();

    auto outcome = std::make_shared<SharedOutcome<QSet<QString>>>();
    // Set before the first suspension, so that a call arriving during the read waits for this
    // outcome and starts no second read.
    entry->running = outcome;
    std::optional<QSet<QString>> found;
    try {
        found = bookLibraryIdsOf(co_await read());
    } catch (...) {
        ks::debugLog(QStringLiteral("book genres not read: ") + scrub(ks::messageOf(std::current_exception())));
    }
    // The entry may have moved or been replaced while reading: look it up again.
    Entry* now = entryFor(combined);
    // Only the read that still owns the entry may write to it. If version 7 is being read and
    // someone asks for version 8, the entry now carries another outcome; the late answer for 7
    // goes to its own waiters and is not stored as that of 8.
    if (now && now->running == outcome) {
        now->running.reset();
        if (found) now->books = found;
        else now->failedAtMs = nowMs;
    }
    // Comes after the entry is settled, so callers woken here find the stored result. A failure
    // reaches them as an empty set, not as an exception.
    outcome->finish(found.value_or(QSet<QString>()));
    co_return found.value_or(QSet<QString>());
}

QCoro::Task<QSet<QString>> TaggedBooks::ask(CombinedBackend* combined, qint64 version, qint64 nowMs) {
    // Named first: a temporary inside co_await is destroyed twice by the compiler.
    auto genres = [combined]() { return combined->genres(); };
    co_return co_await ask(combined, version, nowMs, genres);
}

} // namespace app
