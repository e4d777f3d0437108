/*
 * Keeps whole listings per backend, with one slot for each kind of list and one choice of
 * libraries per slot. The list methods go through read(), which joins the slot's current read when
 * the key matches and otherwise starts fill(). That awaits the backend, lets the slot keep or drop
 * the answer, then wakes the readers. Clearing a slot detaches its read, so an answer still on its
 * way reaches those waiting for it but is not kept.
 */
#include "app/state/library_listings.h"

#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/shared_outcome.h"

#include <QPointer>

#include <algorithm>

namespace app {

// One request to the backend, shared by the slot and the readers waiting on it; the key tells
// which choice it answers.
template <typename T>
struct LibraryListings::Read {
    struct Result {
        QList<T> list;
        std::exception_ptr failure;
    };
    QString key;
    std::shared_ptr<SharedOutcome<Result>> outcome = std::make_shared<SharedOutcome<Result>>();
};

LibraryListings::LibraryListings(ks::MusicBackend& backend) : QObject(&backend), backend_(backend) {}

LibraryListings& LibraryListings::of(ks::MusicBackend& backend, qint64 libraryVersion) {
    auto* cache = backend.findChild<LibraryListings*>(QString(), Qt::FindDirectChildrenOnly);
    if (!cache) cache = new LibraryListings(backend);
    if (cache->version_ != libraryVersion) {
        cache->version_ = libraryVersion;
        cache->albums_.clear();
        cache->artists_.clear();
        cache->composers_.clear();
        cache->tracks_.clear();
    }
    const auto* combined = qobject_cast<const CombinedBackend*>(&backend);
    const qint64 mark = combined ? combined->artistsVersion() : 0;
    // Changes of the combined library's artists are counted apart from the library version, so
    // albums and tracks survive them. For another kind of backend the mark stays 0.
    if (mark != cache->artistsMark_) {
        cache->artistsMark_ = mark;
        cache->artists_.clear();
        cache->composers_.clear();
    }
    return *cache;
}

QString LibraryListings::choiceKey(const ks::LibraryFilter& choice) {
    if (!choice) return QStringLiteral("*");
    QStringList ids(choice->begin(), choice->end());
    // Makes the key independent of the order the ids come in: b, a and a, b both give a, line
    // feed, b.
    std::sort(ids.begin(), ids.end());
    return ids.join(QLatin1Char('\n'));
}

template <typename T>
QCoro::Task<void> LibraryListings::fill(std::shared_ptr<Read<T>> read, Load<T> load, ks::LibraryFilter choice,
                                        Settled<T> settled) {
    typename Read<T>::Result result;
    // The task of fill() is not awaited, so a failure travels in the result and is rethrown in
    // each reader.
    try {
        result.list = co_await load(std::move(choice));
    } catch (...) {
        result.failure = std::current_exception();
    }
    // The cache takes or drops the list before any reader resumes.
    settled(read, result);
    read->outcome->finish(std::move(result));
}

template <typename T>
QCoro::Task<QList<T>> LibraryListings::read(List<T>& list, ks::LibraryFilter choice, Load<T> load) {
    const QString key = choiceKey(choice);
    std::shared_ptr<Read<T>> current = list.read;
    // A slot remembers one choice: asking for a, then b, then a again reads three times.
    if (!current || current->key != key) {
        current = std::make_shared<Read<T>>();
        current->key = key;
        // Must be set before fill() starts: a load that finishes at once is kept only if the slot
        // already holds its read.
        list.read = current;
        list.loaded.reset();
        // The load can outlast the cache, and slot points into the cache, so slot may be touched
        // only after self was checked.
        QPointer<LibraryListings> self(this);
        List<T>* slot = &list;
        fill<T>(current, std::move(load), std::move(choice),
                [self, slot](const std::shared_ptr<Read<T>>& done, const typename Read<T>::Result& result) {
                    if (!self || slot->read != done) return; // superseded by a newer read
                    // A failed read leaves the slot, so the next call asks the backend again
                    // instead of meeting the old failure.
                    if (result.failure) slot->read.reset();
                    else slot->loaded = result.list;
                });
    }
    const typename Read<T>::Result result = co_await SharedOutcome<typename Read<T>::Result>::wait(current->outcome);
    if (result.failure) std::rethrow_exception(result.failure);
    co_return result.list;
}

QCoro::Task<QList<ks::Album>> LibraryListings::albums(ks::LibraryFilter choice) {
    ks::MusicBackend* backend = &backend_;
    return read<ks::Album>(albums_, std::move(choice), [backend](ks::LibraryFilter c) { return backend->albums(std::move(c)); });
}

QCoro::Task<QList<ks::Artist>> LibraryListings::artists(ks::LibraryFilter choice) {
    ks::MusicBackend* backend = &backend_;
    return read<ks::Artist>(artists_, std::move(choice), [backend](ks::LibraryFilter c) { return backend->artists(std::move(c)); });
}

QCoro::Task<QList<ks::Artist>> LibraryListings::composers(ks::LibraryFilter choice) {
    ks::MusicBackend* backend = &backend_;
    return read<ks::Artist>(composers_, std::move(choice),
                            [backend](ks::LibraryFilter c) { return backend->composers(std::move(c)); });
}

QCoro::Task<QList<ks::Track>> LibraryListings::tracks(ks::LibraryFilter choice) {
    ks::MusicBackend* backend = &backend_;
    return read<ks::Track>(tracks_, std::move(choice), [backend](ks::LibraryFilter c) { return backend->tracks(std::move(c)); });
}

QCoro::Task<QList<ks::Artist>> LibraryListings::musicComposers(ks::LibraryFilter choice, QSet<QString> bookLibraries) {
    const ks::LibraryFilter music = musicLibraries(choice, backend_.libraries(), bookLibraries);
    // A set without ids is answered here without a request; no set at all means all libraries and
    // is passed on.
    if (music && music->isEmpty()) co_return QList<ks::Artist>{};
    co_return co_await composers(music);
}

// Holds the choice read last, whichever that was, and is empty again while a read for another
// choice runs.
std::optional<QList<ks::Track>> LibraryListings::loadedTracks() const { return tracks_.loaded; }

} // namespace app
