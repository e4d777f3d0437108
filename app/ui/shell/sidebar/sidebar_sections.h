#pragma once

#include "app/core/shared_outcome.h"
#include "app/state/settings_enums.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace ks {
struct Genre;
}

namespace app {

class AppSettings;
class AppState;
class Bookshelf;
class CombinedBackend;
class LibraryFilter;

// A section's row: its label and the name of its glyph.
struct NavLabel {
    QString label;
    QString glyph;
};
NavLabel navLabelOf(NavSection section);

// The ids of the libraries that list a book genre (`isBookGenre`).
QSet<QString> bookLibraryIdsOf(const QList<ks::Genre>& genres);

// What the section rules read; any of them may be missing.
struct NavInputs {
    const AppSettings* settings = nullptr;
    const AppState* state = nullptr;
    const LibraryFilter* filter = nullptr;
    const Bookshelf* shelf = nullptr;
    // The book libraries found by their genres for the current library version, when known.
    std::optional<QSet<QString>> taggedBooks;
};

bool hasComposers(const NavInputs& in);
bool hasBooks(const NavInputs& in);
bool navHasPage(const NavInputs& in, NavSection section, NavSection current);
// The sections of the user's order that are not hidden and have a page.
QList<NavSection> navSections(const NavInputs& in, NavSection current);

// The libraries carrying a book genre, per combined library and library version: one entry per
// combined library, one read of its genres at a time, and after a failed read no new read for
// the same library version until `retryAfterMs` has passed.
class TaggedBooks {
public:
    static constexpr qint64 retryAfterMs = 30'000;

    static TaggedBooks& shared();

    std::optional<QSet<QString>> known(const CombinedBackend* combined, qint64 version) const;
    using GenreRead = std::function<QCoro::Task<QList<ks::Genre>>()>;
    // The cached set, or the set of one genre read (shared with every caller asking meanwhile);
    // an empty set when the read fails or is held back after a failure.
    QCoro::Task<QSet<QString>> ask(const CombinedBackend* combined, qint64 version, qint64 nowMs, GenreRead read);
    // The same over the combined library's own genres.
    QCoro::Task<QSet<QString>> ask(CombinedBackend* combined, qint64 version, qint64 nowMs);
    // Whether asking now would read the genres (nothing known, no read running, no back-off).
    bool wouldRead(const CombinedBackend* combined, qint64 version, qint64 nowMs) const;
    void forget(); // for tests

private:
    struct Entry {
        const CombinedBackend* combined = nullptr;
        qint64 version = -1;
        std::optional<QSet<QString>> books;
        std::shared_ptr<SharedOutcome<QSet<QString>>> running;
        qint64 failedAtMs = -1; // of the last failed read for this version
    };
    Entry* entryFor(const CombinedBackend* combined);
    const Entry* entryFor(const CombinedBackend* combined) const;

    QList<Entry> entries_;
};

} // namespace app
