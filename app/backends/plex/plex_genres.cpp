// The genres of a Plex server's music sections, styles among them, and the albums of a genre,
// found through the tag keys the server gives each genre and style.
#include "app/backends/plex/plex_answer.h"
#include "app/backends/plex/plex_backend.h"

#include <QHash>

#include <algorithm>
#include <exception>
#include <vector>

namespace app {
namespace {

using plex::Json;

// A title listed twice keeps its first place but takes the later key: Rock 5, Jazz 7, Rock 9
// becomes Rock 9, Jazz 7. One entry without a text title or key fails the whole list.
PlexBackend::TagKeys keysOf(const QList<Json>& entries) {
    PlexBackend::TagKeys keys;
    for (const Json& entry : entries) {
        const Json* title = plex::member(entry, "title");
        const Json* key = plex::member(entry, "key");
        if (!title || !key || !title->is_string() || !key->is_string())
            throw ks::Error(QStringLiteral("The Plex server listed a tag without a title or key."));
        const QString titleText = plex::textForm(*title);
        const QString keyText = plex::textForm(*key);
        const auto same = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == titleText; });
        if (same != keys.end()) same->second = keyText;
        else keys.append({titleText, keyText});
    }
    return keys;
}

// The titles of entries that keysOf has read.
QStringList titlesOf(const QList<Json>& entries) {
    QStringList titles;
    titles.reserve(entries.size());
    // at() throws on a missing title, which keysOf has ruled out by then. Repeated titles stay
    // repeated here.
    for (const Json& entry : entries) titles.append(plex::textForm(entry.at("title")));
    return titles;
}

// Null means that the library's tags were never loaded, unlike a loaded library with an empty
// list. The pointer leads into the table, so use it at once and don't keep it over a co_await,
// during which a reload may replace the list.
const PlexBackend::TagKeys* keysFor(const std::map<QString, PlexBackend::TagKeys>& table, const QString& libraryId) {
    const auto found = table.find(libraryId);
    return found == table.end() ? nullptr : &found->second;
}

} // namespace

// Without must, a failed read counts as an empty list, so a library whose styles can't be read
// still gives its genres.
QCoro::Task<QList<plex::Json>> PlexBackend::tagList(ks::Library library, QString tag, QString type, bool must) {
    const Query query{{QStringLiteral("type"), type}};
    QList<Json> entries;
    try {
        const Json answer = co_await sectionJson(library.id, plex::sectionPath(library.id) + QLatin1Char('/') + tag, query);
        // The entries are copied because answer ends with the try block.
        for (const Json* entry : plex::listIn(answer, "Directory")) entries.append(*entry);
    } catch (const SourceGone&) {
        // Passed on even for an optional list, or a source that is gone would look like a library
        // without tags.
        throw;
    } catch (const std::exception&) {
        if (must) throw;
        // Drops what was copied before the failure, so the list is either whole or empty.
        entries.clear();
    }
    co_return entries;
}

QCoro::Task<QStringList> PlexBackend::loadTagKeys(ks::Library library) {
    // QCoro tasks start when they are called, so all three requests are under way before the first
    // is awaited.
    QCoro::Task<QList<Json>> genresRead = tagList(library, QStringLiteral("genre"), QStringLiteral("9"), true);
    QCoro::Task<QList<Json>> stylesRead = tagList(library, QStringLiteral("style"), QStringLiteral("9"));
    QCoro::Task<QList<Json>> trackGenresRead = tagList(library, QStringLiteral("genre"), QStringLiteral("10"));
    std::exception_ptr failure;
    QList<Json> genres, styles, trackGenres;
    try {
        genres = co_await genresRead;
    } catch (...) {
        // Kept until the other two reads have been awaited, so that a failure here does not leave
        // them running on their own.
        failure = std::current_exception();
    }
    // The other two never fail but with the backend gone.
    styles = co_await stylesRead;
    trackGenres = co_await trackGenresRead;
    if (failure) std::rethrow_exception(failure);

    QStringList titles;
    // Each table's list for the library is replaced whole, so tags the server no longer lists
    // disappear. The titles follow in this order and may repeat; genres() merges them.
    const std::pair<std::map<QString, TagKeys>*, const QList<Json>*> lists[] = {
        {&albumGenreKeys_, &genres}, {&albumStyleKeys_, &styles}, {&trackGenreKeys_, &trackGenres}};
    for (const auto& [table, entries] : lists) {
        (*table)[library.id] = keysOf(*entries);
        titles.append(titlesOf(*entries));
    }
    co_return titles;
}

// Reads one list where loadTagKeys reads three; albumsForGenre uses it when only the track table
// needs another look.
QCoro::Task<void> PlexBackend::loadTrackGenreKeys(ks::Library library) {
    const QList<Json> entries = co_await tagList(library, QStringLiteral("genre"), QStringLiteral("10"));
    trackGenreKeys_[library.id] = keysOf(entries);
}

// An exact match anywhere in the list beats one that differs in case. With the titles "rock" and
// "Rock", the name "Rock" finds the second, while "ROCK" finds the first.
std::optional<QString> PlexBackend::keyOf(const TagKeys* keys, const QString& name) {
    if (!keys) return std::nullopt;
    for (const auto& [title, key] : *keys)
        if (title == name) return key;
    for (const auto& [title, key] : *keys)
        if (title.toLower() == name.toLower()) return key;
    return std::nullopt;
}

// Compares lower-case text by code unit, not by the user's locale. Albums with equal titles keep
// the order they came in.
void PlexBackend::sortAlbums(QList<ks::Album>& albums) {
    std::stable_sort(albums.begin(), albums.end(), [](const ks::Album& a, const ks::Album& b) {
        return QString::compare(a.sortTitle.toLower(), b.sortTitle.toLower(), Qt::CaseSensitive) < 0;
    });
}

QCoro::Task<QList<ks::Genre>> PlexBackend::genres(ks::LibraryFilter libraryIds) {
    struct Entry {
        QString name;
        QList<ks::Library> libraries;
    };
    QList<Entry> entries;
    // Maps a lower-case name to its index in entries; an index stays right when append moves the
    // list's storage, where a pointer would not. "Rock" in one library and "rock" in another share
    // one entry.
    QHash<QString, qsizetype> byLowerName;
    // Each library adds its titles as soon as its lists are in, so the first to arrive spells a name.
    const auto readLibrary = [this, &entries, &byLowerName](ks::Library library) -> QCoro::Task<void> {
        const QStringList titles = co_await loadTagKeys(library);
        for (const QString& title : titles) {
            const QString lower = title.toLower();
            auto found = byLowerName.constFind(lower);
            if (found == byLowerName.cend()) {
                found = byLowerName.insert(lower, entries.size());
                entries.append({title, {}});
            }
            QList<ks::Library>& libraries = entries[*found].libraries;
            // The same title can come from the genre, style and track genre lists of one library.
            if (!libraries.contains(library)) libraries.append(library);
        }
    };
    // The coroutines reach their captures through readLibrary itself and write to this function's
    // locals, so both must live until the tasks are done.
    std::vector<QCoro::Task<void>> running;
    for (const ks::Library& library : select(libraryIds)) running.push_back(readLibrary(library));
    co_await plex::allDone(std::move(running));

    QList<ks::Genre> genres;
    genres.reserve(entries.size());
    for (Entry& entry : entries) genres.append(ks::Genre{std::move(entry.name), std::move(entry.libraries)});
    // Entries stand in order of arrival, which can differ between calls; sorting makes the order
    // steady. No two names are equal here, since byLowerName merged them.
    std::stable_sort(genres.begin(), genres.end(), [](const ks::Genre& a, const ks::Genre& b) {
        return QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive) < 0;
    });
    co_return genres;
}

QCoro::Task<QList<ks::Album>> PlexBackend::albumsForGenre(QString genre, ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this, genre](ks::Library library) -> QCoro::Task<QList<ks::Album>> {
        if (!keysFor(albumGenreKeys_, library.id)) co_await loadTagKeys(library);
        // The track table is checked on its own, so a genre missing there costs one more request
        // even when the album tables know it.
        if (!keyOf(keysFor(trackGenreKeys_, library.id), genre)) co_await loadTrackGenreKeys(library);
        // Copies the keys out of the tables, so a reload during a later co_await can't change them
        // under the reads.
        const auto keysNow = [this, &library, &genre] {
            return std::vector<std::optional<QString>>{keyOf(keysFor(albumGenreKeys_, library.id), genre),
                                                       keyOf(keysFor(albumStyleKeys_, library.id), genre),
                                                       keyOf(keysFor(trackGenreKeys_, library.id), genre)};
        };
        std::vector<std::optional<QString>> keys = keysNow();
        // A genre unknown to all three tables may have been added since they were loaded, so they
        // are read again, once. If it is still unknown, no request follows and the album list
        // stays empty.
        if (std::none_of(keys.begin(), keys.end(), [](const auto& key) { return key.has_value(); })) {
            co_await loadTagKeys(library);
            keys = keysNow();
        }

        // Same order as the keys in keysNow; the index i ties the two together.
        static const char* const filters[] = {"genre", "style", "track.genre"};
        std::vector<QCoro::Task<Json>> reads;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!keys[i]) continue;
            const Query query{{QStringLiteral("type"), QStringLiteral("9")}, {QLatin1String(filters[i]), *keys[i]}};
            reads.push_back(sectionJson(library.id, plex::sectionPath(library.id) + QStringLiteral("/all"), query));
        }
        QList<ks::Album> albums;
        QSet<QString> seen;
        std::exception_ptr failure;
        for (auto& read : reads) {
            try {
                const Json answer = co_await read;
                for (const Json& item : plex::metadataOf(answer)) {
                    ks::Album album = plex::albumOf(item, library);
                    if (seen.contains(album.id)) continue;
                    // An album that matches as both genre and style is kept once, at its first
                    // place.
                    seen.insert(album.id);
                    albums.append(std::move(album));
                }
            } catch (...) {
                // The first failure is kept while the remaining reads are still awaited. It is
                // then thrown, so a partial list is never returned.
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
        co_return co_await withTraits(library, std::move(albums));
    };
    std::vector<QCoro::Task<QList<ks::Album>>> running;
    for (const ks::Library& library : select(libraryIds)) running.push_back(perLibrary(library));
    QList<ks::Album> all = co_await plex::joinedInOrder(std::move(running));
    sortAlbums(all);
    co_return all;
}

} // namespace app
